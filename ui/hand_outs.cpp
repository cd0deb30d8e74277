#include "ui/hand_outs.h"

namespace halvik {

HandOuts::Outcome HandOuts::judge(const platform::NavigationRequest& request) {
    // Actions are numbered in the order the user made them: one at or below the last that opened an
    // address is spent.
    if (request.userAction > spentAction_) {
        spentAction_ = request.userAction;
        return Outcome::Open;
    }
    if (request.page != page_) {
        page_ = request.page;
        noted_.clear();
    }
    if (noted_.size() >= kNotesPerPage) {
        return Outcome::Quiet;
    }
    return noted_.insert(request.url.value_or("")).second ? Outcome::Note : Outcome::Quiet;
}

}  // namespace halvik
