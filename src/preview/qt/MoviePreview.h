#pragma once
// The preview window: the launcher's Flash control as a top-level window of the asked size,
// playing the movie with the preview's parameters, answers and socket routes and printing
// what the movie does. Needs the QApplication of main().

#include "preview/PreviewOptions.h"

namespace preview {

// Runs until --seconds have passed, the window is closed or the movie sends fscommand "quit"
// (exit status 0), or the movie cannot be loaded or played (1, with the reason on stderr).
int RunMoviePreview(const PreviewOptions& options);

} // namespace preview
