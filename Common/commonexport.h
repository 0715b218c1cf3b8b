// Visibility of the core library: every class and function that other libraries, modules or
// tests use carries ZT_COMMON_EXPORT, so type identity holds in libraries built with hidden
// visibility (the modules).
#pragma once

#if defined(_WIN32)
#  if defined(ZT_COMMON_BUILDING)
#    define ZT_COMMON_EXPORT __declspec(dllexport)
#  else
#    define ZT_COMMON_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZT_COMMON_EXPORT __attribute__((visibility("default")))
#endif
