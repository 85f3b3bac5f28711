#pragma once

// DORRIK_SANITIZED is defined in builds whose sanitizer runtime owns malloc
// and the locking calls, which the test counters must then leave alone.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
  #define DORRIK_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define DORRIK_SANITIZED 1
#endif
