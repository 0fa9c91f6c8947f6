#pragma once
// A small libcurl client for the fake server's own tests (an outside HTTP stack, not ours).
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::testing::curl {

struct Result {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::vector<std::string> headerLines; // every header line the client saw, trailers included
    std::string effectiveUrl;
    std::chrono::milliseconds elapsed{0};

    bool ok() const { return code == CURLE_OK; }
    std::string error() const { return curl_easy_strerror(code); }
};

inline std::size_t collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

inline std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* target)
{
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!line.empty())
        static_cast<std::vector<std::string>*>(target)->push_back(line);
    return size * count;
}

// Performs one request on `handle` (reuse a handle to keep the connection alive).
inline Result perform(CURL* handle, const std::string& url, const std::function<void(CURL*)>& configure = {})
{
    Result result;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &result.headerLines);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    if (configure)
        configure(handle);
    const auto start = std::chrono::steady_clock::now();
    result.code = curl_easy_perform(handle);
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective)
        result.effectiveUrl = effective;
    return result;
}

inline Result fetch(const std::string& url, const std::function<void(CURL*)>& configure = {})
{
    CURL* handle = curl_easy_init();
    Result result = perform(handle, url, configure);
    curl_easy_cleanup(handle);
    return result;
}

// Owns a list of extra request headers for one request.
class HeaderSlist {
public:
    HeaderSlist(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines)
            list_ = curl_slist_append(list_, line);
    }
    ~HeaderSlist() { curl_slist_free_all(list_); }
    HeaderSlist(const HeaderSlist&) = delete;
    HeaderSlist& operator=(const HeaderSlist&) = delete;
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

} // namespace orvane::testing::curl
