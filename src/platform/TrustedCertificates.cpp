/*
 * Returns the CA bundle the user named, CURL_CA_BUNDLE taking precedence over SSL_CERT_FILE.
 */
#include "platform/TrustedCertificates.h"

#include <cstdlib>
#include <initializer_list>

namespace platform {

const char* TrustedCertificateFile() {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* file = std::getenv(name);
        // An empty value counts as unset.
        if (file != nullptr && *file != '\0')
            return file;
    }
    return nullptr;
}

} // namespace platform
