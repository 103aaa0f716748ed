// Reads every `#include "…"` of the tree's C and C++ files and checks each edge against the layer table
// (cmake/layers.txt): a file may include its own folder and the folders its folder may use, and, in
// turn, what those may use; never a folder above it, nor another folder's tests. Prints every edge
// against the order and exits 1 when there is one.
//
//   include-layers SOURCE_DIR LAYER_TABLE

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Exception {
    std::string from, to, why;
    int line = 0;
    bool used = false;
};

struct Table {
    std::map<std::string, std::vector<std::string>> uses; // unit -> the units it may use directly
    std::set<std::string> anywhereInTests;                // testing units any folder's tests may use
    std::set<std::string> generated;                      // file names the build makes
    std::set<std::string> skipped;                        // folders not read at all
    std::vector<Exception> exceptions;
};

std::string trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

std::vector<std::string> words(const std::string& s)
{
    std::istringstream in{s};
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

bool fail(const std::string& message)
{
    std::cerr << "include-layers: " << message << '\n';
    return false;
}

bool readTable(const fs::path& path, Table& table)
{
    std::ifstream in{path};
    if (!in)
        return fail("cannot read " + path.string());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const std::string where = path.filename().string() + ":" + std::to_string(number) + ": ";
        const auto w = words(line);
        if (w[0] == "exception") {
            // exception FROM -> TO: why
            const auto arrow = line.find("->");
            const auto colon = line.find(':', arrow == std::string::npos ? 0 : arrow);
            if (arrow == std::string::npos || colon == std::string::npos || trim(line.substr(colon + 1)).empty())
                return fail(where + "an exception reads \"exception FROM -> TO: why\"");
            table.exceptions.push_back({trim(line.substr(9, arrow - 9)), trim(line.substr(arrow + 2, colon - arrow - 2)),
                                        trim(line.substr(colon + 1)), number});
        } else if (w[0] == "generated" || w[0] == "skip" || w[0] == "anywhere-in-tests") {
            auto& into = w[0] == "generated" ? table.generated : w[0] == "skip" ? table.skipped : table.anywhereInTests;
            into.insert(w.begin() + 1, w.end());
        } else {
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                return fail(where + "a layer reads \"FOLDER: FOLDERS IT MAY USE\"");
            const std::string unit = trim(line.substr(0, colon));
            if (table.uses.count(unit))
                return fail(where + unit + " is listed twice");
            table.uses[unit] = words(line.substr(colon + 1));
        }
    }
    for (const auto& [unit, uses] : table.uses)
        for (const auto& used : uses)
            if (!table.uses.count(used))
                return fail(unit + " uses " + used + ", which has no line of its own");
    for (const auto& unit : table.anywhereInTests)
        if (!table.uses.count(unit))
            return fail("anywhere-in-tests names " + unit + ", which has no line of its own");
    return true;
}

/// Every unit `unit` reaches through the table, itself included. The table must have no cycle.
std::set<std::string> reach(const Table& table, const std::string& unit)
{
    std::set<std::string> seen;
    std::vector<std::string> todo{unit};
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        if (!seen.insert(next).second)
            continue;
        for (const auto& used : table.uses.at(next))
            todo.push_back(used);
    }
    return seen;
}

bool isTestingUnit(const std::string& unit) { return unit == "testing" || unit.rfind("testing/", 0) == 0; }

/// Where a file sits: its unit (the longest table entry its path starts with) and whether it is a
/// test of that unit (below the unit's tests/ folder, where the table has no line of its own for it).
struct Place {
    std::string unit;
    bool test = false;
};

std::optional<Place> placeOf(const Table& table, const std::string& path)
{
    std::optional<Place> best;
    for (const auto& [unit, uses] : table.uses) {
        if (path.rfind(unit + "/", 0) != 0)
            continue;
        if (!best || unit.size() > best->unit.size())
            best = Place{unit, false};
    }
    if (best && path.rfind(best->unit + "/tests/", 0) == 0)
        best->test = true;
    return best;
}

bool skippedFolder(const Table& table, const fs::path& dir, const fs::path& root)
{
    const std::string name = dir.filename().string();
    if (name.empty() || name[0] == '.')
        return true;
    if (fs::exists(dir / "CMakeCache.txt")) // a build folder inside the tree
        return true;
    return table.skipped.count(fs::relative(dir, root).generic_string()) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: include-layers SOURCE_DIR LAYER_TABLE\n";
        return 2;
    }
    const fs::path root = fs::canonical(argv[1]);
    Table table;
    if (!readTable(argv[2], table))
        return 2;

    std::vector<std::string> sources;
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            if (skippedFolder(table, it->path(), root))
                it.disable_recursion_pending();
            continue;
        }
        const std::string relative = fs::relative(it->path(), root).generic_string();
        files.insert(relative);
        static const std::set<std::string> kSourceExtensions{".c", ".cc", ".cpp", ".h", ".hpp"};
        if (kSourceExtensions.count(it->path().extension().string()))
            sources.push_back(relative);
    }
    std::sort(sources.begin(), sources.end());

    std::map<std::string, std::set<std::string>> reaches;
    for (const auto& [unit, uses] : table.uses)
        reaches[unit] = reach(table, unit);
    for (const auto& [unit, reached] : reaches)
        for (const auto& other : reached)
            if (other != unit && reaches.at(other).count(unit)) {
                std::cerr << "include-layers: " << unit << " and " << other << " use each other\n";
                return 2;
            }
    const auto within = [&](const std::string& unit, const std::string& other) { return reaches.at(unit).count(other) > 0; };

    static const std::regex kInclude{R"(^\s*#\s*include\s*"([^"]+)\")"};
    int faults = 0;
    const auto report = [&](const std::string& where, const std::string& what) {
        std::cout << where << ": " << what << '\n';
        ++faults;
    };
    for (const auto& source : sources) {
        const auto from = placeOf(table, source);
        if (!from) {
            report(source, "its folder has no line in the layer table");
            continue;
        }
        struct Edge {
            int line;
            std::string target;
            Place to;
        };
        std::vector<Edge> edges;
        std::ifstream in{root / source};
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, kInclude))
                continue;
            const std::string name = m[1];
            const std::string where = source + ":" + std::to_string(number);
            // Written from the including file's folder or from the repository's root, as the build
            // finds it; a name no file of the tree has is one the build makes.
            const std::string beside = (fs::path(source).parent_path() / name).lexically_normal().generic_string();
            const std::string fromRoot = fs::path(name).lexically_normal().generic_string();
            std::string target;
            if (files.count(beside))
                target = beside;
            else if (files.count(fromRoot))
                target = fromRoot;
            else if (table.generated.count(fs::path(name).filename().string()) || fs::path(name).extension() == ".moc")
                continue;
            else {
                report(where, "includes \"" + name + "\", which is neither beside it nor under the root");
                continue;
            }
            const auto to = placeOf(table, target);
            if (!to) {
                report(where, "includes " + target + ", whose folder has no line in the layer table");
                continue;
            }
            edges.push_back({number, target, *to});
        }

        // A test may use what its folder may, and the testing units whose own folders its folder may
        // use; a testing unit any test may use brings, once included, all it reaches.
        std::set<std::string> allowed = reaches.at(from->unit);
        if (from->test) {
            for (const auto& [unit, uses] : table.uses) {
                if (!isTestingUnit(unit))
                    continue;
                bool fits = true;
                for (const auto& used : uses)
                    if (!isTestingUnit(used) && !within(from->unit, used))
                        fits = false;
                if (fits)
                    allowed.insert(unit);
            }
            for (const auto& edge : edges)
                if (table.anywhereInTests.count(edge.to.unit))
                    allowed.insert(reaches.at(edge.to.unit).begin(), reaches.at(edge.to.unit).end());
        }

        for (const auto& edge : edges) {
            const std::string where = source + ":" + std::to_string(edge.line);
            std::string fault;
            if (edge.to.test && !(from->test && edge.to.unit == from->unit))
                fault = "reaches into the tests of " + edge.to.unit + "; shared fixtures live in testing/";
            else if (!edge.to.test && !allowed.count(edge.to.unit))
                fault = (from->test ? from->unit + "'s tests" : from->unit) + " may not use " + edge.to.unit;
            if (fault.empty())
                continue;
            auto exception = std::find_if(table.exceptions.begin(), table.exceptions.end(),
                                          [&](const Exception& e) { return e.from == source && e.to == edge.target; });
            if (exception != table.exceptions.end()) {
                exception->used = true;
                continue;
            }
            report(where, "includes " + edge.target + ": " + fault);
        }
    }
    for (const auto& exception : table.exceptions)
        if (!exception.used)
            report("layers.txt:" + std::to_string(exception.line),
                   "the exception " + exception.from + " -> " + exception.to + " is no longer needed; delete its line");

    if (faults) {
        std::cout << faults << " fault(s) against the layer order of " << argv[2] << "\n";
        return 1;
    }
    std::cout << sources.size() << " files read; every include follows the layer order\n";
    return 0;
}
