/*
 * Renders the result of one check as a JUnit XML document with a single testsuite holding a single
 * testcase, and hands the whole string to WriteFileAtomically. Every piece of caller text passes
 * through XmlText, which makes it printable first and then escapes the five markup characters, so
 * names, messages and details cannot break the attribute or element they land in.
 */
#include "JunitReport.h"

#include <cstdio>

#include "AtomicFile.h"
#include "SafeText.h"

namespace {

// Text as XML 1.0 holds it: control characters (which it cannot hold) as \xHH first, then the
// five characters markup gives a meaning.
std::string XmlText(const std::string& text)
{
    std::string escaped;
    for (char c : PrintableText(text)) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string JunitXml(const JunitCase& c)
{
    char seconds[32];
    // Three decimals, as the time attributes carry them: 1.5 seconds becomes "1.500", and the same
    // string goes to testsuites, testsuite and testcase.
    std::snprintf(seconds, sizeof seconds, "%.3f", c.seconds);
    const std::string failures = c.failure ? "1" : "0";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites tests=\"1\" failures=\"" + failures + "\" time=\"" + seconds + "\">\n";
    xml += "  <testsuite name=\"" + XmlText(c.suite) + "\" tests=\"1\" failures=\"" + failures + "\" errors=\"0\" time=\"" +
           seconds + "\">\n";
    xml += "    <testcase classname=\"" + XmlText(c.suite) + "\" name=\"" + XmlText(c.name) + "\" time=\"" + seconds + "\"";
    if (!c.failure)
        return xml + "/>\n  </testsuite>\n</testsuites>\n";
    // Each line of the listing passes PrintableText on its own, so its newlines stay.
    std::string details;
    std::size_t from = 0;
    // Each line is escaped on its own and ended with a newline: "a\nb" and "a\nb\n" both give two
    // lines, since the loop stops once from reaches the end, and empty details give an empty
    // failure body.
    while (from < c.details.size()) {
        const std::size_t end = c.details.find('\n', from);
        details += XmlText(c.details.substr(from, end == std::string::npos ? std::string::npos : end - from)) + "\n";
        from = end == std::string::npos ? c.details.size() : end + 1;
    }
    xml += ">\n      <failure message=\"" + XmlText(*c.failure) + "\" type=\"difference\">" + details + "</failure>\n";
    return xml + "    </testcase>\n  </testsuite>\n</testsuites>\n";
}

SaveResult WriteJunitReport(const std::string& path, const JunitCase& c)
{
    return WriteFileAtomically(path, JunitXml(c));
}
