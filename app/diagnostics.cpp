// Help → Copy Diagnostics: the hub gathers what its parts and the platform know, the texts table words
// it, the clipboard takes it.
#include "app/app_delegate.h"
#include "common/version.h"
#include "platform/files.h"
#include "tunnel/tunnel_key.h"
#include "ui/diagnostics_text.h"
#include "ui/status_texts.h"

namespace halvik {
namespace {

BackendFacts::Phase phaseOf(Backend::Phase phase) {
    switch (phase) {
        case Backend::Phase::Starting:
            return BackendFacts::Phase::Starting;
        case Backend::Phase::Answering:
            return BackendFacts::Phase::Answering;
        case Backend::Phase::Idle:
            break;
    }
    return BackendFacts::Phase::Idle;
}

}  // namespace

Diagnostics AppDelegate::diagnostics() {
    Diagnostics facts;
    facts.version = std::string(programVersion());
    facts.runtime = platform_.desktop.runtimeReport();

    BackendFacts& backend = facts.backend;
    backend.port = config_.port;
    backend.phase = phaseOf(backend_.phase());
    backend.restarts = backend_.restarts();
    if (const auto& task = backend_.task()) {
        backend.origin = BackendFacts::Origin::Started;
        backend.running = task->isRunning();
        if (task->processId() > 0) {  // none when its launch failed
            backend.process = platform_.desktop.memoryOf(task->processId());
        }
    } else if (backend_.foundRunning()) {
        backend.origin = BackendFacts::Origin::Found;
    }

    TunnelFacts& tunnel = facts.tunnel;
    tunnel.installed = installation_.executableDir &&
                       platform::isExecutableFile(*installation_.executableDir / kTunnelProxyName);
    if (const auto& task = tunnel_.task(); task && task->isRunning()) {
        tunnel.running = true;
        tunnel.process = platform_.desktop.memoryOf(task->processId());
    }
    tunnel.backoffSeconds = tunnel_.delay();
    tunnel.nextStartInSeconds = tunnel_.hasTimer() ? tunnel_.nextAt() - platform_.clock.now() : 0;
    // Only whether there is one: the hash says that much and holds nothing of the key.
    tunnel.keySet = !tunnelKeyHash(config_.dataDir).empty();

    const std::filesystem::path folder = namedDataFolder(config_.dataDir);
    facts.dataFolder = plainPath(folder);
    facts.logFile = plainPath(folder / "app.log");
    facts.recentNotes = log_.recentNotes();
    return facts;
}

void AppDelegate::copyDiagnostics() {
    const bool inEnglish = english();
    platform_.desktop.copyToClipboard(diagnosticsText(diagnostics(), inEnglish));
    window_.showNotice(diagnosticsCopiedNotice(inEnglish));
}

}  // namespace halvik
