#include "platform/core/LeakSuppressions.h"

const bool kLeakSuppressionsLinked = true;

#if defined(__SANITIZE_ADDRESS__)
#define KAVRI_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRI_LEAK_CHECKED 1
#endif
#endif

#ifdef KAVRI_LEAK_CHECKED
// libmpv keeps a few allocations made when the library starts until the process exits;
// LeakSanitizer would report them in every program that links it.
// libjavascriptcoregtk keeps the name of every class field it has instantiated (a string
// of the field's name, once per process) past the release of its last context. It has no
// frame pointers, so its allocations cannot be told apart more finely than by library.
// libcrypto (loaded by libcurl and FFmpeg's network code) keeps state for each thread that
// used it and frees it when the thread ends; a worker thread still ending as the process
// exits leaves it behind, reported with no frame of ours.
// libfontconfig (under Pango, which lays out the screen's text) keeps the fonts it matched in
// a cache that lives as long as the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libmpv.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libcrypto.so\n"
         "leak:libfontconfig.so\n";
}

// What a suppression matched is not reported at exit: it would end up in the logs the
// end-to-end scenarios compare.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif
