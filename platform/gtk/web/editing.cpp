#include "platform/gtk/web/editing.h"

namespace halvik::platform {
namespace {

const char* webKitCommand(EditCommand command) {
    switch (command) {
        case EditCommand::Undo:
            return WEBKIT_EDITING_COMMAND_UNDO;
        case EditCommand::Redo:
            return WEBKIT_EDITING_COMMAND_REDO;
        case EditCommand::Cut:
            return WEBKIT_EDITING_COMMAND_CUT;
        case EditCommand::Copy:
            return WEBKIT_EDITING_COMMAND_COPY;
        case EditCommand::Paste:
            return WEBKIT_EDITING_COMMAND_PASTE;
        case EditCommand::SelectAll:
            return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    }
    return nullptr;
}

}  // namespace

void executeEditing(WebKitWebView* view, EditCommand command) {
    if (const char* name = webKitCommand(command); name != nullptr) {
        webkit_web_view_execute_editing_command(view, name);
    }
}

}  // namespace halvik::platform
