// Qt's offscreen platform plug-in never frees the screen it makes, nor what
// hangs on it. The plug-in is built without frame pointers, so LeakSanitizer's
// fast unwinder stops before the plug-in's frames and the suppression of
// libqoffscreen.so in lsan.supp could not match them. Full unwinding, deep
// enough to reach those frames from the textures that Qt Quick makes while
// painting, lets it match.

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=24";
}
