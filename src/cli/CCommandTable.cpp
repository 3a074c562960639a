/*
 * Keeps the tool's commands in a vector sorted by name, filled by the constructors of static
 * registration objects. Those run in an open order across sources, so help may arrive before its
 * command; it then waits in a map until Add collects it. Lookups hand out pointers into the
 * vector.
 */
#include "CCommandTable.h"

#include <algorithm>
#include <cstdio>

namespace tesmira::cli
{

CCommandTable& CCommandTable::Instance()
{
    // Built on first use, so a registration in any source finds a constructed table however static
    // initialisation is ordered.
    static CCommandTable table;
    return table;
}

bool CCommandTable::Add(CommandEntry entry)
{
    if (entry.name.empty() || entry.run == nullptr || Find(entry.name) != nullptr)
        return false;
    // The first entry not less than the new name: with enhance and info present, harmonic goes in
    // at index 1.
    const auto at =
        std::lower_bound(m_entries.begin(), m_entries.end(), entry.name,
                         [](const CommandEntry& e, const std::string& name) { return e.name < name; });
    const auto pending = m_pendingHelp.find(entry.name);
    if (pending != m_pendingHelp.end())
    {
        entry.help = std::move(pending->second);
        m_pendingHelp.erase(pending);
    }
    m_entries.insert(at, std::move(entry));
    return true;
}

void CCommandTable::AddHelp(const std::string& name, std::string help)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const CommandEntry& e) { return e.name == name; });
    if (it != m_entries.end())
        it->help = std::move(help);
    else
        m_pendingHelp[name] = std::move(help);
}

const CommandEntry* CCommandTable::Find(const std::string& name) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const CommandEntry& e) { return e.name == name; });
    // The pointer is into the vector, so a later Add may leave it dangling.
    return it == m_entries.end() ? nullptr : &*it;
}

CCommandRegistration::CCommandRegistration(const char* name, const char* arguments, const char* summary,
                                           CommandFunction run)
{
    // Two commands of one name are a programming error that must not pass unnoticed.
    if (!CCommandTable::Instance().Add(CommandEntry{name, arguments, summary, run, {}}))
        std::fprintf(stderr, "tesmira: command '%s' is registered twice\n", name);
}

CCommandHelpRegistration::CCommandHelpRegistration(const char* name, const char* help)
{
    CCommandTable::Instance().AddHelp(name, help);
}

} // namespace tesmira::cli
