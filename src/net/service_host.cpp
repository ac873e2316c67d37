/*
 * Builds the addresses of the maker's web service from one host, taken from SORVANE_SERVICE_HOST
 * or the build-time default.
 */
#include "net/service_host.h"

#include "text/text.h"

#include <cstdlib>

namespace sorvane {

std::u16string ServiceHost()
{
    // An empty variable counts as unset.
    if (const char* host = std::getenv("SORVANE_SERVICE_HOST"); host && *host)
        return FromUtf8(host);
    return FromUtf8(SORVANE_DEFAULT_SERVICE_HOST);
}

std::u16string OnlineHelpUrl(const std::u16string& productName)
{
    std::u16string slug;
    // Only ASCII A-Z are lowered, and other characters pass unchanged: "Foo Bar" gives
    // ".../help/foo-bar/".
    for (char16_t c : productName) {
        if (c == u' ')
            slug.push_back(u'-');
        else if (c >= u'A' && c <= u'Z')
            slug.push_back(static_cast<char16_t>(c - u'A' + u'a'));
        else
            slug.push_back(c);
    }
    return u"http://" + ServiceHost() + u"/help/" + slug + u"/";
}

std::u16string UpdateServiceAddress()
{
    return ServiceHost() + u"/php/check2.php";
}

std::u16string FeedbackServiceAddress()
{
    return ServiceHost() + u"/php/feedback.php";
}

std::u16string MakerHomePage()
{
    return u"http://" + ServiceHost() + u"/";
}

}  // namespace sorvane
