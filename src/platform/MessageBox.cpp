#include "platform/MessageBox.h"

#include <atomic>

namespace platform {

static std::atomic<IMessageBox*> g_messageBox{nullptr};

void SetMessageBox(IMessageBox* box) { g_messageBox.store(box); }

IMessageBox* GetMessageBox() { return g_messageBox.load(); }

MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                          bool defaultIsSecond) {
    IMessageBox* box = g_messageBox.load();
    if (!box)
        return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
    return box->Show(MessageRequest{text, caption, buttons, defaultIsSecond});
}

} // namespace platform
