// Visibility of the module framework: every class and function that the host, modules or
// tests use carries ZT_FRAMEWORK_EXPORT, so type identity holds across the library boundary
// (modules are built with hidden visibility).
#pragma once

#if defined(_WIN32)
#  if defined(ZT_FRAMEWORK_BUILDING)
#    define ZT_FRAMEWORK_EXPORT __declspec(dllexport)
#  else
#    define ZT_FRAMEWORK_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZT_FRAMEWORK_EXPORT __attribute__((visibility("default")))
#endif
