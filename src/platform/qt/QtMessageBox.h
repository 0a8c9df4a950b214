#pragma once
// Message boxes of the launcher on QMessageBox: the text and the caption exactly as given, the
// requested buttons and default button, owned by the window that is active at the time.

#include "platform/MessageBox.h"

namespace platform {

class QtMessageBox : public IMessageBox {
public:
    MessageResult Show(const MessageRequest& request) override;
};

} // namespace platform
