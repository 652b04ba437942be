// The one libcurl function the HTTP cache uses beside the client (reading an
// HTTP date), for the browser build, where the client is the page's fetch and
// libcurl is not linked. Defined in platform/web/http_date.cpp. Only the web
// build has this folder on its include path.
#pragma once
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif
// Seconds since 1970 of an HTTP date (IMF-fixdate, RFC 850 or asctime form),
// -1 when the text is none of them. The second argument is unused, as in libcurl.
time_t curl_getdate(const char* text, const time_t* unused);
#ifdef __cplusplus
}
#endif
