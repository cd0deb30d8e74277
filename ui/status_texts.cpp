#include "ui/status_texts.h"

#include <glib.h>

#include "common/config.h"
#include "platform/glib_ptr.h"
#include "ui/zoom.h"

namespace halvik {
namespace {

std::string detailsInLog(const Wording& w) {
    return w.english ? "Details are in app.log in “" + w.folder + "”."
                     : "Подробности в файле app.log в папке «" + w.folder + "».";
}

bool isMailAddress(const std::string& url) {
    return url.size() >= 7 && g_ascii_strncasecmp(url.c_str(), "mailto:", 7) == 0;
}

// The last part of `path`, as the file manager shows it.
std::string fileName(const std::string& path) {
    const platform::GCharPtr name(g_path_get_basename(path.c_str()));
    const platform::GCharPtr shown(g_filename_display_name(name.get()));
    return shown.get();
}

}  // namespace

std::string statusText(const Status& status, const Wording& w) {
    const auto L = [&w](std::string ru, std::string en) { return w.english ? en : ru; };
    const std::string port = std::to_string(w.port);
    switch (status.kind) {
        case StatusKind::Starting:
            return L("Запуск CRM…", "Starting the CRM…");
        case StatusKind::Damaged:
            return L("Приложение повреждено: не найден launcher.sh. Установите Halvik CRM заново.",
                     "The app is damaged: launcher.sh is missing. Please install Halvik CRM again.");
        case StatusKind::UnusablePort:
            return L("Порт CRM_PORT=" + port + " не подходит: укажите число от 1 до 65535.",
                     "CRM_PORT=" + port + " is not a usable port: set a number from 1 to 65535.");
        case StatusKind::StartFailed:
            return L("Не удалось запустить CRM: " + status.detail,
                     "Could not start the CRM: " + status.detail);
        case StatusKind::DidNotStart:
            return L("CRM не запустилась. ", "The CRM did not start. ") + detailsInLog(w);
        case StatusKind::NotResponding:
            return L("CRM не отвечает. Нажмите Ctrl+R, чтобы повторить. ",
                     "The CRM is not responding. Press Ctrl+R to retry. ") +
                   detailsInLog(w);
        case StatusKind::PortHeldByOtherUser:
            return L("Порт " + port + " занят программой другого пользователя (" + status.detail +
                         "). Halvik CRM не открывает её, чтобы не передать ей ваши данные для входа. "
                         "Выберите другой порт в переменной CRM_PORT.",
                     "Port " + port + " is held by another user's program (" + status.detail +
                         "). Halvik CRM does not open it, so that your login details do not reach it. "
                         "Choose another port with CRM_PORT.");
        case StatusKind::PortOwnerUnknown:
            return L("На порту " + port +
                         " отвечает программа, владельца которой не удалось определить. Halvik CRM не "
                         "открывает её, чтобы не передать ей ваши данные для входа. ",
                     "A program answers on port " + port +
                         ", but its owner could not be determined. Halvik CRM does not open it, so that "
                         "your login details do not reach it. ") +
                   detailsInLog(w);
    }
    return {};
}

platform::Alert quitQuestion(bool english) {
    const auto L = [english](std::string ru, std::string en) { return english ? en : ru; };
    return {
        L("Закрыть Halvik CRM?", "Quit Halvik CRM?"),
        L("Если сейчас создаются профили в браузере, создание прервётся. Уже открытые профили продолжат "
          "работать: им нужен только сам браузер.",
          "If browser profiles are being created right now, the creation will stop. Profiles that are "
          "already open keep working: they only need the browser itself."),
        {L("Закрыть CRM", "Quit CRM"), L("Отмена", "Cancel")},
    };
}

NotificationText keepsRunningNotification(bool english, bool inTray) {
    const auto L = [english](std::string ru, std::string en) { return english ? en : ru; };
    return {
        L("Halvik CRM продолжает работать", "Halvik CRM keeps running"),
        L("Окно закрыто, а CRM работает дальше. ", "The window is closed; the CRM goes on running. ") +
            (inTray
                 ? L("Чтобы вернуть окно, выберите «Показать окно CRM» в меню значка Halvik CRM на панели.",
                     "To bring the window back, choose Show CRM Window from the Halvik CRM icon in the "
                     "panel.")
                 : L("Чтобы вернуть окно, запустите Halvik CRM ещё раз.",
                     "To bring the window back, start Halvik CRM again.")),
    };
}

platform::Alert leaveQuestion(bool english) {
    const auto L = [english](std::string ru, std::string en) { return english ? en : ru; };
    return {
        L("Покинуть страницу?", "Leave this page?"),
        L("Внесённые изменения могут не сохраниться.", "Changes you made may not be saved."),
        {L("Покинуть", "Leave"), L("Остаться", "Stay")},
    };
}

std::string handOutItemTitle(const std::string& url, bool english) {
    if (isMailAddress(url)) {
        return english ? "Write in the Mail Program" : "Написать в почтовой программе";
    }
    return english ? "Open Link in Browser" : "Открыть ссылку в браузере";
}

platform::WindowButtonNames windowButtonNames(bool english) {
    if (english) {
        return {.close = "Close", .minimize = "Minimize", .maximize = "Maximize"};
    }
    return {.close = "Закрыть", .minimize = "Свернуть", .maximize = "Развернуть"};
}

std::string handOutFailedNotice(const std::string& url, bool english) {
    return english ? "No program on this computer opens " + url
                   : "На компьютере нет программы, которая откроет " + url;
}

std::filesystem::path namedDataFolder(const std::filesystem::path& dataDir) {
    std::error_code unknownWorkingFolder;
    const std::filesystem::path folder = std::filesystem::absolute(dataDir, unknownWorkingFolder);
    return (unknownWorkingFolder ? dataDir : folder).lexically_normal();
}

platform::AboutProgram aboutProgram(std::string_view version, const std::filesystem::path& dataDir,
                                    bool english) {
    const std::filesystem::path folder = namedDataFolder(dataDir);
    const std::string log = plainPath(folder / "app.log");
    const std::string details = english ? "Data folder: " + plainPath(folder) + "\nLog file: " + log
                                        : "Папка данных: " + plainPath(folder) + "\nЖурнал: " + log;
    return {.title = english ? "About Halvik CRM" : "О программе Halvik CRM",
            .name = "Halvik CRM",
            .version = (english ? "Version " : "Версия ") + std::string(version),
            .details = details,
            .licence = english ? "Proprietary software. © Halvik. All rights reserved."
                               : "Несвободная программа. © Halvik. Все права защищены.",
            .close = english ? "Close" : "Закрыть"};
}

platform::FindBarTexts findBarTexts(bool english) {
    const auto L = [english](std::string ru, std::string en) { return english ? en : ru; };
    return {
        L("Найти на странице", "Find in page"),
        L("Найти на странице", "Find in page"),
        L("Предыдущее совпадение (Shift+Enter)", "Previous match (Shift+Enter)"),
        L("Следующее совпадение (Enter)", "Next match (Enter)"),
        L("Закрыть (Escape)", "Close (Escape)"),
        [english](unsigned current, unsigned total) { return findCountText(current, total, english); },
    };
}

std::string findCountText(unsigned current, unsigned total, bool english) {
    if (total == 0) {
        return english ? "Not found" : "Не найдено";
    }
    return std::to_string(current) + (english ? " of " : " из ") + std::to_string(total);
}

std::string linkTargetText(const std::string& url, bool handedOut, bool english) {
    if (!handedOut) {
        return url;
    }
    if (isMailAddress(url)) {
        return url + (english ? " — opens in your mail program" : " — откроется в почтовой программе");
    }
    return url + (english ? " — opens in your browser" : " — откроется в браузере");
}

std::string savedNotice(const std::string& path, bool english) {
    return english ? "Saved “" + fileName(path) + "”" : "Сохранено: «" + fileName(path) + "»";
}

std::string openFileButton(bool english) {
    return english ? "Open" : "Открыть";
}

std::string showInFolderButton(bool english) {
    return english ? "Show in Folder" : "Показать в папке";
}

std::string saveFailedNotice(const std::string& path, const std::string& reason, bool english) {
    return (english ? "Could not save “" + fileName(path) + "”: "
                    : "Не удалось сохранить «" + fileName(path) + "»: ") +
           reason;
}

std::string fileNotOpenedNotice(const std::string& path, bool english) {
    return english ? "No program on this computer opens “" + fileName(path) + "”"
                   : "На компьютере нет программы, которая откроет «" + fileName(path) + "»";
}

std::string openDialogTitle(bool english) {
    return english ? "Choose Files" : "Выбор файлов";
}

std::string saveDialogTitle(bool english) {
    return english ? "Save File" : "Сохранить файл";
}

std::string zoomNotice(double percent) {
    return zoomText(percent) + " %";
}

std::string displayedFolder(const std::filesystem::path& dataDir, const std::string& homeDir) {
    const std::string folder = plainPath(dataDir);
    const std::string home = plainPath(homeDir);
    if (!home.empty() && home != "/" && folder.size() > home.size() && folder.starts_with(home) &&
        folder[home.size()] == '/') {
        return "~" + folder.substr(home.size());
    }
    return folder;
}

}  // namespace halvik
