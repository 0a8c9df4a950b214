#pragma once

namespace platform {

// The certificate bundle the user named for TLS peers (CURL_CA_BUNDLE, else SSL_CERT_FILE), as
// curl's own tool and OpenSSL honour them; nullptr when neither is set, leaving libcurl's default.
// Verification stays on either way: the variables only choose whom to trust.
const char* TrustedCertificateFile();

} // namespace platform
