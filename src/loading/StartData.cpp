#include "loading/StartData.h"

namespace loading {

std::string StartRequestAddress(const std::string& startAddress, int port) {
    std::string address = startAddress;
    address += address.find('?') != std::string::npos ? "&connectPort=" : "?connectPort=";
    address += std::to_string(port);
    address += "&clientversionz=2";
    return address;
}

std::string ContentBase(const std::string& cdnUrl) {
    return !cdnUrl.empty() && cdnUrl.back() == '/' ? cdnUrl : cdnUrl + '/';
}

} // namespace loading
