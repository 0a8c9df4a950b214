#pragma once
// Records every message box the code under test asks for, and answers with a preset result.

#include "platform/MessageBox.h"

#include <vector>

namespace testing_support {

class RecordingMessageBox : public platform::IMessageBox {
public:
    RecordingMessageBox() { platform::SetMessageBox(this); }
    ~RecordingMessageBox() override { platform::SetMessageBox(nullptr); }

    platform::MessageResult Show(const platform::MessageRequest& request) override {
        shown.push_back(request);
        return answer;
    }

    std::vector<platform::MessageRequest> shown;
    platform::MessageResult answer = platform::MessageResult::Ok;
};

} // namespace testing_support
