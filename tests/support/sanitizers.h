// Whether the tests run under the address sanitizer.
#pragma once

namespace testkit {

// Under the address sanitizer the code runs several times slower: a test of many
// rounds takes fewer there to stay inside its time. gcc names the sanitizer with
// __SANITIZE_ADDRESS__, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
inline constexpr bool kUnderSanitizers = __has_feature(address_sanitizer);
#else
inline constexpr bool kUnderSanitizers = false;
#endif

}  // namespace testkit
