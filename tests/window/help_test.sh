#!/bin/sh
# Help in the real program, chosen with real clicks on the menus where a screen reader finds them: About
# shows this build's version and the real data folder and log file, in the interface language, and its
# Close button closes it; Open Data Folder hands the folder to the desktop's handler (a recording one).
#   tests/window/xsession.sh tests/window/help_test.sh PROGRAM
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_session.sh"
need_tools xdotool update-desktop-database /usr/bin/python3
new_test_folder
program=$(install_shell "$1" "$tmp/install")
work=$tmp/run
data=$work/data
mkdir -p "$work/config" "$tmp/home"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg-data" XDG_CACHE_HOME="$tmp/cache"
version=$("$program" --version | sed 's/.* //')
[ -n "$version" ] || fail "no version from --version"

# The desktop's handler for folders writes down what it gets.
opened=$tmp/opened
mkdir -p "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$XDG_DATA_HOME/record-folder"
chmod 755 "$XDG_DATA_HOME/record-folder"
printf '[Desktop Entry]\nType=Application\nName=Folder recorder\nExec=%s %%u\nMimeType=inode/directory;\nNoDisplay=true\n' \
    "$XDG_DATA_HOME/record-folder" >"$XDG_DATA_HOME/applications/halvik-test-folders.desktop"
update-desktop-database "$XDG_DATA_HOME/applications"
printf '[Default Applications]\ninode/directory=halvik-test-folders.desktop\n' >"$work/config/mimeapps.list"

names() { "$here/accessible.py" names "$SHELL_PID"; }
# choose ROLE NAME [WINDOW-ROLE]: clicks the middle of that object as a screen reader finds it (in a
# window of WINDOW-ROLE when given; bounded: 10 s).
choose() {
    wait_for 10 "$here/accessible.py" where "$SHELL_PID" "$@" >/dev/null || fail "no $1 \"$2\" shown"
    xdotool mousemove $("$here/accessible.py" where "$SHELL_PID" "$@") click 1
}

start_shell "$program" "$work"
wait_for 60 shell_window >/dev/null || fail "no window"
main=$(shell_window)
page_loaded() { grep -q "GET /loaded" "$data/requests.log" 2>/dev/null; }
wait_for 60 page_loaded || fail "the page never loaded"

choose menu "Справка"
choose "menu item" "О программе Halvik CRM"
wait_for 10 dialog_window "$main" >/dev/null || fail "no About window"
about_shown() { names | grep -qx "label: Версия $version"; }
wait_for 10 about_shown || fail "About does not show version $version: $(names | grep -A4 '^dialog')"
names | grep -qx "label: Папка данных: $data" || fail "About does not name the data folder $data"
names | grep -qx "Журнал: $data/app.log" || fail "About does not name the log $data/app.log"
[ -n "${HALVIK_SCREENSHOTS:-}" ] && import -window root "$HALVIK_SCREENSHOTS/help-about.png"
choose "push button" "Закрыть" dialog  # the window's own close button has that name too
about_gone() { ! dialog_window "$main" >/dev/null; }
wait_for 10 about_gone || fail "About still shown after its Close button"

choose menu "Справка"
choose "menu item" "Открыть папку данных"
folder_opened() { [ -s "$opened" ]; }
wait_for 10 folder_opened || fail "the data folder was not handed to the desktop"
# GIO gives a handler that takes no addresses the path.
case $(cat "$opened") in "$data" | "file://$data") ;; *) fail "handed out: $(cat "$opened"), not $data" ;; esac
stop_shell_checked "after Help"
echo "Help → About showed version $version and the real folders; Open Data Folder handed out $data"
