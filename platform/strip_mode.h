// Whether the window's top strip lies see-through over the page or stands solid above it. The shell
// looks itself at what the page has under the strip (band_watch.h): a page that leaves the strip's
// 44 pixels free keeps the see-through strip; a page with controls there gets the solid strip, which
// moves the page below it so that every control takes its clicks. In the solid mode the same look is
// taken at the page's own top, so a page that frees it gets the see-through strip back. A page whose
// layout answers the mode itself could flip it for ever: after kSolidTurns turns to solid in one
// document the strip stays solid until the next one. Pure rule; CRMWindow applies it.
#pragma once

namespace halvik::platform {

enum class StripMode { SeeThrough, Solid };

// What the page has in the strip's area at its top, scrolled to its start.
enum class BandVerdict { Free, Taken };

class StripModeRule {
  public:
    static constexpr int kSolidTurns = 2;

    StripMode mode() const { return mode_; }
    // A new document keeps the mode the last one left (a site's pages share their layout), and may
    // turn it again.
    void newDocument() { solidTurns_ = 0; }
    // Whether the verdict changed the mode.
    bool judge(BandVerdict verdict);

  private:
    StripMode mode_ = StripMode::SeeThrough;
    int solidTurns_ = 0;  // in this document
};

}  // namespace halvik::platform
