#pragma once
// Empty common base of the application object, the session server and HTTP responses.

namespace norlib {

class CCObject {};

} // namespace norlib
