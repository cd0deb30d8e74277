#include "platform/strip_mode.h"

namespace halvik::platform {

bool StripModeRule::judge(BandVerdict verdict) {
    if (verdict == BandVerdict::Taken && mode_ == StripMode::SeeThrough) {
        mode_ = StripMode::Solid;
        ++solidTurns_;
        return true;
    }
    if (verdict == BandVerdict::Free && mode_ == StripMode::Solid && solidTurns_ < kSolidTurns) {
        mode_ = StripMode::SeeThrough;
        return true;
    }
    return false;
}

}  // namespace halvik::platform
