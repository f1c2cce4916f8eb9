#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvale {

// A fixed, ordered array of interface texts, built once at start-up and read-only afterwards.
class TextCatalog
{
public:
    explicit TextCatalog(std::vector<std::string> texts) : m_texts(std::move(texts)) {}
    const std::string& operator[](size_t index) const { return m_texts.at(index); }
    size_t size() const { return m_texts.size(); }

private:
    std::vector<std::string> m_texts;
};

const TextCatalog& StatTexts();
const TextCatalog& SysTexts();
const TextCatalog& ConnTexts();
const TextCatalog& CommonTexts();
const TextCatalog& TracerTexts();
const TextCatalog& SettingsTexts();

// The ping catalog: its plain texts and the five ICMP message tables.
struct PingCatalog
{
    TextCatalog texts;        // 0..11, then 12 "Invalid ICMP type", 13 "Timeout by sending", 14 "Timeout by receiving"
    TextCatalog unreachable;  // destination-unreachable codes, 16
    TextCatalog icmpTypes;    // ICMP types, 19
    TextCatalog redirect;     // redirect codes, 4
    TextCatalog timeExceeded; // time-exceeded codes, 2
    TextCatalog paramProblem; // parameter-problem codes, 2
};
const PingCatalog& PingTexts();

} // namespace corvale
