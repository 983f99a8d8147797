// target: x86_64-apple-macosx@PARENT@
// expect: undeclared identifier 'sigdescr_np'
// A GNU extension: seen only with _GNU_SOURCE, which a Mac does not have.
#include <string.h>
const char* f() { return sigdescr_np(11); }
