// curl_getdate for the browser build (see compat/curl/curl.h): the three date
// forms HTTP allows, always in GMT.
#include <curl/curl.h>

#include <cstring>
#include <ctime>

extern "C" time_t curl_getdate(const char* text, const time_t*) {
    if (!text) return -1;
    // "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"
    static const char* const kForms[] = {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT",
                                         "%a %b %e %H:%M:%S %Y"};
    for (const char* form : kForms) {
        std::tm tm{};
        const char* end = strptime(text, form, &tm);
        if (!end) continue;
        while (*end == ' ') ++end;
        if (*end != '\0') continue;
        return timegm(&tm);
    }
    return -1;
}
