#include "package/IniDocument.h"

#include "package/LeadingInt.h"

// Debian's SimpleIni keeps its template bodies behind SI_IMPLEMENTATION; only the narrow
// document is used, so the wide-character converters are left out.
#define SI_IMPLEMENTATION
#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace package {

// Case-insensitive names, one value per key (the later one wins), no multi-line values.
struct IniDocument::Impl {
    CSimpleIniA ini{true, false, false};
};

IniDocument::IniDocument() : impl_(std::make_unique<Impl>()) {}

IniDocument::~IniDocument() = default;

bool IniDocument::Parse(const char* data, std::size_t size) {
    impl_->ini.Reset();
    impl_->ini.SetUnicode(true);
    return impl_->ini.LoadData(data, size) >= 0;
}

std::string IniDocument::GetText(const char* section, const char* key, const char* defaultText) const {
    return impl_->ini.GetValue(section, key, defaultText);
}

std::int32_t IniDocument::GetInt(const char* section, const char* key, std::int32_t defaultValue) const {
    const char* value = impl_->ini.GetValue(section, key, nullptr);
    return value ? ParseLeadingInt(value) : defaultValue;
}

} // namespace package
