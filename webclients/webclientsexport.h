// Visibility of the web-clients library: every class and function that other libraries,
// modules or tests use carries ZT_WEBCLIENTS_EXPORT (the library is built with hidden visibility).
#pragma once

#if defined(_WIN32)
#  if defined(ZT_WEBCLIENTS_BUILDING)
#    define ZT_WEBCLIENTS_EXPORT __declspec(dllexport)
#  else
#    define ZT_WEBCLIENTS_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZT_WEBCLIENTS_EXPORT __attribute__((visibility("default")))
#endif
