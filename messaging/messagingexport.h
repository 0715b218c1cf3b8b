// Visibility of the messaging library: every class and function that other libraries,
// modules or tests use carries ZT_MESSAGING_EXPORT (the library is built with hidden visibility).
#pragma once

#if defined(_WIN32)
#  if defined(ZT_MESSAGING_BUILDING)
#    define ZT_MESSAGING_EXPORT __declspec(dllexport)
#  else
#    define ZT_MESSAGING_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZT_MESSAGING_EXPORT __attribute__((visibility("default")))
#endif
