// The sanitizer this build runs under: gcc defines __SANITIZE_*, clang answers __has_feature.
#pragma once

#if defined(__has_feature)
#define BUILT_WITH(feature) __has_feature(feature)
#else
#define BUILT_WITH(feature) 0
#endif
#if defined(__SANITIZE_THREAD__) || BUILT_WITH(thread_sanitizer)
const bool THREAD_SANITIZED = true;
#else
const bool THREAD_SANITIZED = false;
#endif
// Under either sanitizer, which map far more address space than the program itself.
#if defined(__SANITIZE_ADDRESS__) || BUILT_WITH(address_sanitizer)
const bool SANITIZED = true;
#else
const bool SANITIZED = THREAD_SANITIZED;
#endif
