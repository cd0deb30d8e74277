#include "ui/diagnostics_text.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace halvik {
namespace {

constexpr std::string_view kRemoved = "[removed]";
// A run of key characters at least this long, with letters and digits in it, is taken for a key.
constexpr std::size_t kKeyLength = 32;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
    return out;
}

// "scheme:rest", "scheme://…" or a path: something that may carry a query.
bool looksLikeAddress(std::string_view token) {
    if (token.starts_with('/') || token.find("://") != std::string_view::npos) {
        return true;
    }
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= token.size() ||
        !g_ascii_isalpha(token[0])) {
        return false;
    }
    return std::all_of(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '.' || c == '-'; });
}

std::string withoutQuery(std::string_view token) {
    const std::size_t cut = token.find_first_of("?#");
    if (cut == std::string_view::npos || !looksLikeAddress(token)) {
        return std::string(token);
    }
    // The punctuation of the sentence around it stays: "…/x?a=b:" ends in ":" still.
    const char last = token.back();
    const bool closing =
        cut + 1 < token.size() && std::string_view(":,;)").find(last) != std::string_view::npos;
    return std::string(token.substr(0, cut)) + token[cut] + "…" + (closing ? std::string(1, last) : "");
}

bool namesASecret(std::string_view name) {
    const std::string words = lower(name);
    constexpr std::array kSecretWords{"key",     "token",  "secret", "pass",      "auth",
                                      "session", "cookie", "sid",    "signature", "credential"};
    return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                       [&](const char* word) { return words.find(word) != std::string::npos; });
}

bool isKeyCharacter(char c) {
    return g_ascii_isalnum(c) || c == '_' || c == '-' || c == '+' || c == '=';
}

// Long runs of key characters with both letters and digits: API keys, tokens, session ids.
std::string withoutLongKeys(const std::string& token) {
    std::string out;
    std::size_t at = 0;
    while (at < token.size()) {
        if (!isKeyCharacter(token[at])) {
            out += token[at++];
            continue;
        }
        std::size_t end = at;
        while (end < token.size() && isKeyCharacter(token[end])) {
            ++end;
        }
        const std::string_view run(token.data() + at, end - at);
        const bool digits = std::any_of(run.begin(), run.end(), [](char c) { return g_ascii_isdigit(c); });
        const bool letters = std::any_of(run.begin(), run.end(), [](char c) { return g_ascii_isalpha(c); });
        if (run.size() >= kKeyLength && digits && letters) {
            out += kRemoved;
        } else {
            out += run;
        }
        at = end;
    }
    return out;
}

std::string scrubbedToken(std::string_view raw) {
    std::string token = withoutQuery(raw);
    // NAME=VALUE where the name says what the value is.
    if (const std::size_t equals = token.find('='); equals != std::string::npos && equals > 0) {
        if (namesASecret(std::string_view(token).substr(0, equals))) {
            return token.substr(0, equals + 1) + std::string(kRemoved);
        }
    }
    // The tunnel's keys, wherever they stand.
    if (lower(token).find("tskey-") != std::string::npos) {
        return std::string(kRemoved);
    }
    return withoutLongKeys(token);
}

std::string megabytes(std::uint64_t kib, bool english) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kib) / 1024.0);
    std::string shown = text;
    if (!english) {
        std::replace(shown.begin(), shown.end(), '.', ',');
    }
    return shown + (english ? " MiB" : " МиБ");
}

std::string seconds(double value, bool english) {
    return std::to_string(static_cast<long long>(std::ceil(value))) + (english ? " s" : " с");
}

}  // namespace

std::string scrubbedNote(std::string_view line) {
    // A header written into the line takes the rest of it with it.
    std::string text(line);
    const std::string folded = lower(text);
    for (const char* header : {"cookie:", "authorization:"}) {
        if (const std::size_t at = folded.find(header); at != std::string::npos) {
            const std::size_t valueAt = at + std::string_view(header).size();
            text = text.substr(0, valueAt) + " " + std::string(kRemoved);
            break;
        }
    }
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (g_ascii_isspace(text[at])) {
            out += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !g_ascii_isspace(text[end])) {
            ++end;
        }
        out += scrubbedToken(std::string_view(text).substr(at, end - at));
        at = end;
    }
    return out;
}

std::string diagnosticsText(const Diagnostics& facts, bool english) {
    const auto L = [english](std::string ru, std::string en) { return english ? en : ru; };
    const auto yesNo = [&](bool yes) { return yes ? L("да", "yes") : L("нет", "no"); };
    const auto pid = [](pid_t id) { return "pid " + std::to_string(id); };
    const platform::RuntimeReport& runtime = facts.runtime;
    std::string text = L("Диагностика Halvik CRM", "Halvik CRM diagnostics") + "\n";
    text += L("Версия: ", "Version: ") + facts.version + "\n";
    text += "WebKitGTK " + runtime.webkitVersion + ", GTK " + runtime.gtkVersion + ", GLib " +
            runtime.glibVersion + "\n";
    text += L("Дисплейный сервер: ", "Display server: ") +
            (runtime.displayServer.empty() ? L("нет", "none") : runtime.displayServer) + "\n";

    text += L("Композитинг: ", "Compositing: ");
    switch (runtime.compositing) {
        case platform::Compositing::EngineDefault:
            text += L("как решает WebKit (есть узел отрисовки GPU)",
                      "as WebKit decides (a GPU render node is there)");
            break;
        case platform::Compositing::OffWithoutGpu:
            text += L("выключен: нет узла отрисовки GPU в /dev/dri", "off: no GPU render node in /dev/dri");
            break;
        case platform::Compositing::SetByEnvironment:
            text +=
                L("задан переменной окружения ", "set by the environment: ") + runtime.compositingVariable;
            break;
        case platform::Compositing::ChosenByCheck:
            text += L("выбран проверкой экрана (см. «Отрисовка»)",
                      "chosen by the check of the screen (see Drawing)");
            break;
    }
    if (!runtime.drawing.empty()) {
        constexpr std::string_view kLogPrefix = "drawing: ";  // the log line's own beginning
        std::string_view drawing = runtime.drawing;
        if (drawing.starts_with(kLogPrefix)) {
            drawing.remove_prefix(kLogPrefix.size());
        }
        text += "\n" + L("Отрисовка: ", "Drawing: ") + std::string(drawing);
    }
    text += "\n" + L("Песочница: ", "Sandbox: ");
    switch (runtime.sandbox) {
        case platform::Sandbox::NotKnownYet:
            text += L("ещё не известна", "not known yet");
            break;
        case platform::Sandbox::On:
            text += L("включена (bubblewrap)", "on (bubblewrap)");
            break;
        case platform::Sandbox::Off:
            text += L("выключена: страницы работают без ограничений (причина в журнале)",
                      "off: the pages run unconfined (the log says why)");
            break;
    }

    const BackendFacts& backend = facts.backend;
    const std::string port = std::to_string(backend.port);
    text += "\n" + L("Сервер CRM: ", "Backend: ");
    switch (backend.origin) {
        case BackendFacts::Origin::None:
            text += L("не запущен, порт ", "not running, port ") + port;
            break;
        case BackendFacts::Origin::Found:
            text += L("уже работал, программа его не запускала, порт ",
                      "found already running, not started by the shell, port ") +
                    port;
            break;
        case BackendFacts::Origin::Started: {
            text += L("запущен программой", "started by the shell");
            if (backend.process) {
                text += ", " + pid(backend.process->pid);
            }
            text += L(", порт ", ", port ") + port + ", ";
            if (!backend.running) {
                text += L("завершился", "ended");
            } else if (backend.phase == BackendFacts::Phase::Answering) {
                text += L("отвечает", "answering");
            } else if (backend.phase == BackendFacts::Phase::Starting) {
                text += L("запускается", "starting");
            } else {
                text += L("не ответил", "did not answer");
            }
            text += L(", перезапусков: ", ", restarts: ") + std::to_string(backend.restarts);
            break;
        }
    }

    const TunnelFacts& tunnel = facts.tunnel;
    text += "\n" + L("Туннель: ", "Tunnel: ");
    if (!tunnel.installed) {
        text += L("не установлен (нет tsnet-proxy рядом с программой)",
                  "not installed (no tsnet-proxy beside the program)");
    } else if (tunnel.running) {
        text += L("работает", "running");
        if (tunnel.process) {
            text += ", " + pid(tunnel.process->pid);
        }
    } else {
        text += L("не работает", "not running");
        if (tunnel.nextStartInSeconds > 0) {
            text += L(", следующий запуск через ", ", next start in ") +
                    seconds(tunnel.nextStartInSeconds, english);
        }
    }
    if (tunnel.installed) {
        text += L(", пауза после сбоя: ", ", back-off: ") + seconds(tunnel.backoffSeconds, english);
    }
    text += L(", ключ задан: ", ", key set: ") + yesNo(tunnel.keySet) + "\n";

    text += L("Память (резидентная):", "Memory (resident):") + "\n";
    const auto memoryLine = [&](const std::string& name, const platform::ProcessMemory& process) {
        text +=
            "  " + name + ", " + pid(process.pid) + ": " +
            (process.residentKib ? megabytes(*process.residentKib, english) : L("не известна", "unknown")) +
            "\n";
    };
    memoryLine(L("программа", "shell"), runtime.shell);
    for (const auto& process : runtime.webProcesses) {
        memoryLine(L("веб-процесс", "web process"), process);
    }
    for (const auto& process : runtime.networkProcesses) {
        memoryLine(L("сетевой процесс", "network process"), process);
    }
    if (backend.process && backend.running) {
        memoryLine(L("сервер CRM", "backend"), *backend.process);
    }
    if (tunnel.process && tunnel.running) {
        memoryLine(L("туннель", "tunnel"), *tunnel.process);
    }

    text += L("Папка данных: ", "Data folder: ") + facts.dataFolder + "\n";
    text += L("Журнал: ", "Log file: ") + facts.logFile + "\n";
    text += L("Последние строки [app] (адреса без параметров запроса, ключи убраны):",
              "Last [app] lines (addresses without their queries, keys taken out):") +
            "\n";
    if (facts.recentNotes.empty()) {
        text += L("  (нет)", "  (none)") + "\n";
    }
    for (const auto& note : facts.recentNotes) {
        text += "  " + scrubbedNote(note) + "\n";
    }
    return text;
}

std::string diagnosticsCopiedNotice(bool english) {
    return english ? "Diagnostics copied: paste them into your support request"
                   : "Диагностика скопирована: вставьте её в обращение в поддержку";
}

}  // namespace halvik
