#pragma once
// Message boxes of the launcher. The core shows its failures through this interface so that it
// stays free of Qt: the launcher executable installs a QMessageBox-based implementation, tests
// install a recorder.

#include <string>

namespace platform {

// The caption of every start-up failure's message box.
inline constexpr char kStartFailedCaption[] = "启动失败";

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    std::string text;    // UTF-8, shown exactly
    std::string caption; // UTF-8
    MessageButtons buttons = MessageButtons::Ok;
    bool defaultIsSecond = false; // Cancel / No is the default button
};

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual MessageResult Show(const MessageRequest& request) = 0;
};

// Installs the implementation used by ShowMessage (none: messages are dropped and the first
// button's answer is returned). Not owned.
void SetMessageBox(IMessageBox* box);
IMessageBox* GetMessageBox();

MessageResult ShowMessage(const std::string& text, const std::string& caption,
                          MessageButtons buttons = MessageButtons::Ok, bool defaultIsSecond = false);

} // namespace platform
