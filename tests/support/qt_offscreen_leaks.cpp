// Qt's offscreen platform plug-in never frees the screen and cursor it makes.
// It is built without frame pointers, so LeakSanitizer's fast unwinder stops
// before the plug-in's frames and no suppression by library could match them;
// with full unwinding the one below does.

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=8";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
