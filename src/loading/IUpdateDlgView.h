#pragma once
// What the loading window's logic asks of its view.

#include <string>

namespace loading {

enum class LocalFailureChoice { Retry, Quit };

class IUpdateDlgView {
public:
    virtual ~IUpdateDlgView() = default;
    virtual void SetStatusText(const std::string& text) = 0; // UTF-8
    virtual void SetBarPos(int position) = 0;
    virtual void StepBar() = 0;
    // Running downloads: bar units on top of the position the steps set, and the line that says
    // how far they are (empty: none runs).
    virtual void ShowDownloadProgress(int barShare, const std::string& detail) = 0;
    virtual void ShowMessage(const std::string& text) = 0; // a box owned by the window, OK button
    // A box with the text and the choices: open the folder (the box stays), try again, quit.
    virtual LocalFailureChoice AskAboutLocalFailure(const std::string& text, const std::string& folder) = 0;
    virtual void Redraw() = 0; // repaint at once
    virtual void StopTimer() = 0;
    virtual void Close() = 0;  // the loading has finished
    virtual void Cancel() = 0; // the user ended the loading
};

} // namespace loading
