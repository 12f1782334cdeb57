// Linked into every test program of the sanitizer build (tests/CMakeLists.txt), and exported to
// the libraries they load: no library is unloaded before the process ends.
//
// Mesa's OpenGL stack (libEGL, libGL and the *_dri.so driver llvmpipe runs in) is loaded when a
// window opens and unloaded when its display ends. The driver keeps a few blocks in its globals
// (240 bytes a display); once it is gone LeakSanitizer reports them as leaks from frames it can
// no longer name ("<unknown module>"), which no suppression can match, and its tracer faults
// on the thread-local storage the unloaded libraries leave behind. Kept loaded, those blocks
// stay reachable, and whatever is left to report is a real leak with frames that symbolize.
#include <dlfcn.h>

extern "C" int dlclose(void*) { return 0; }
