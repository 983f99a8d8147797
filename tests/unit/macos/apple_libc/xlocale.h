// Test-only. The BSD locale functions that LLVM's libc++ calls when it compiles for Apple systems
// (<__locale_dir/locale_base_api/bsd_locale_defaults.h>, `isdigit_l` in <locale>), declared by us
// from their BSD signatures over glibc's locale_t, for the availability-aware syntax check only:
// nothing is ever linked against them. glibc defines the <ctype.h> *_l names as macros that reach
// into its own locale structure; libc++'s Apple path passes a null C locale to them, so the macros
// are taken back and the plain functions (which glibc also declares) are used.
#pragma once

#include <ctype.h>
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#undef isalnum_l
#undef isalpha_l
#undef isblank_l
#undef iscntrl_l
#undef isdigit_l
#undef isgraph_l
#undef islower_l
#undef isprint_l
#undef ispunct_l
#undef isspace_l
#undef isupper_l
#undef isxdigit_l
#undef tolower_l
#undef toupper_l

#ifdef __cplusplus
extern "C" {
#endif

size_t tidewell_mb_cur_max_l(locale_t);
#define MB_CUR_MAX_L(l) tidewell_mb_cur_max_l(l)
wint_t btowc_l(int, locale_t);
int wctob_l(wint_t, locale_t);
size_t wcsnrtombs_l(char*, const wchar_t**, size_t, size_t, mbstate_t*, locale_t);
size_t wcrtomb_l(char*, wchar_t, mbstate_t*, locale_t);
size_t mbsnrtowcs_l(wchar_t*, const char**, size_t, size_t, mbstate_t*, locale_t);
size_t mbrtowc_l(wchar_t*, const char*, size_t, mbstate_t*, locale_t);
int mbtowc_l(wchar_t*, const char*, size_t, locale_t);
size_t mbrlen_l(const char*, size_t, mbstate_t*, locale_t);
struct lconv* localeconv_l(locale_t);
size_t mbsrtowcs_l(wchar_t*, const char**, size_t, mbstate_t*, locale_t);
int snprintf_l(char*, size_t, locale_t, const char*, ...);
int asprintf_l(char**, locale_t, const char*, ...);
int sscanf_l(const char*, locale_t, const char*, ...);
long long strtoll_l(const char*, char**, int, locale_t);
unsigned long long strtoull_l(const char*, char**, int, locale_t);
float strtof_l(const char*, char**, locale_t);
double strtod_l(const char*, char**, locale_t);
long double strtold_l(const char*, char**, locale_t);

#ifdef __cplusplus
}
#endif
