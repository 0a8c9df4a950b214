// The settings loader on arbitrary text: parsing, the record with its limits, the start-up
// checks and the publisher's problem list.
#include "package/IniDocument.h"
#include "package/PackageProblems.h"
#include "package/SettingsReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    package::IniDocument document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    package::LauncherSettings settings;
    package::SettingsCounts counts;
    // One argument taken from the input's start exercises the startPage cut as well.
    std::string argument(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
    package::ReadSettings(document, {argument}, settings, &counts);
    package::ValidateSettings(settings);
    package::FindPackageProblems(settings, counts, {"config/cg.txt"});
    return 0;
}
