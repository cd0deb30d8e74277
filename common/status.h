// What the user is told on a status page, as an outcome with its particulars: the parts that find it
// (the backend's start, the check of whose server holds the port, the page) report these, and one table in
// ui/status_texts.h words them in the interface language of the moment. Plain values; any thread.
#pragma once

#include <string>

namespace halvik {

enum class StatusKind {
    Starting,             // the backend is being started
    Damaged,              // launcher.sh is missing from the installation
    UnusablePort,         // CRM_PORT names no usable port
    StartFailed,          // the backend could not be launched; `detail`: why
    DidNotStart,          // the backend never answered, or ended before it did
    NotResponding,        // the CRM stopped answering (a failed load, an ended backend or web process)
    PortHeldByOtherUser,  // another user's program listens on the port; `detail`: its user (or "uid N")
    PortOwnerUnknown,     // something answers on the port but its owner cannot be told
};

struct Status {
    StatusKind kind = StatusKind::Starting;
    std::string detail = {};
};

}  // namespace halvik
