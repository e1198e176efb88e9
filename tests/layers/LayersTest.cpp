// The shape of src/: each folder uses only the layers below it (as the layer list in
// src/CMakeLists.txt says), and no chain of includes comes back to where it started.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "support/QtPrinters.h"

namespace {

using Graph = QMap<QString, QStringList>;

// Folder -> the folders it names as used, from the layer list ("name:used used").
Graph ReadLayers(const QString& path) {
    // A line "a:b c" becomes a -> {b, c}. A folder that uses nothing still gets its key, with an
    // empty list, so contains() can tell it from an unknown one. A file that can't be opened gives
    // an empty graph.
    Graph layers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return layers;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QString name = line.section(':', 0, 0).trimmed();
        layers[name] = line.section(':', 1).split(' ', Qt::SkipEmptyParts);
    }
    return layers;
}

// The folder itself and every folder it may use, directly or through the ones it uses.
QSet<QString> Reachable(const Graph& layers, const QString& folder) {
    // A folder goes into seen before it is put on open, so each is expanded once and the walk ends
    // even if the list runs in a circle. With a -> b and b -> c, the answer for a is {a, b, c}; a
    // folder not in the list gives only itself.
    QSet<QString> seen{folder};
    QStringList open{folder};
    while (!open.isEmpty()) {
        for (const QString& used : layers.value(open.takeLast())) {
            if (!seen.contains(used)) {
                seen.insert(used);
                open << used;
            }
        }
    }
    return seen;
}

// File (relative to src/) -> the project files it includes.
Graph ReadIncludes(const QString& root) {
    // With MultilineOption "^" matches at the start of each line, not just of the file. Only
    // quoted names are taken, which leaves out system and Qt headers in angle brackets.
    static const QRegularExpression include(QStringLiteral("^#include \"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    Graph includes;
    QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // operator[] makes the entry even for a file that includes nothing, so each file read is a
        // key. Included names are kept as written; they meet these keys only when written relative
        // to src/.
        QStringList& named = includes[QDir(root).relativeFilePath(path)];
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            named << matches.next().captured(1);
        }
    }
    return includes;
}

// "get/GetOptions.h" gives "get". A name without a slash comes back whole.
QString FolderOf(const QString& file) {
    return file.section('/', 0, 0);
}

// A chain of includes that comes back to its start, or empty when there is none.
QStringList FindCycle(const Graph& graph) {
    // A depth-first search: None is not yet seen, Open is on the current path, Done is fully
    // searched without a cycle. None must stay first, as value() returns the zero mark for a node
    // not in the map.
    enum class Mark { None, Open, Done };
    QMap<QString, Mark> marks;
    QStringList path;
    // A std::function, because the lambda has to call itself by name.
    std::function<QStringList(const QString&)> visit = [&](const QString& node) -> QStringList {
        marks[node] = Mark::Open;
        path << node;
        for (const QString& next : graph.value(node)) {
            if (marks.value(next) == Mark::Open) {
                // The next node is already on the path, so the chain closes here. The part of the
                // path before it is cut off: with path a, b, c and next b the answer is b, c, b.
                return path.mid(path.indexOf(next)) << next;
            }
            if (marks.value(next) == Mark::None) {
                if (QStringList cycle = visit(next); !cycle.isEmpty()) {
                    return cycle;
                }
            }
        }
        // Reached only when nothing below the node closes a chain; it leaves the path before its
        // neighbours are tried. When a cycle is found the whole search ends, so the path needs no
        // tidying then.
        path.removeLast();
        marks[node] = Mark::Done;
        return {};
    };
    // Tries each file as a start, since not all can be reached from one; those already Done are
    // skipped.
    for (auto it = graph.begin(); it != graph.end(); ++it) {
        if (marks.value(it.key()) == Mark::None) {
            if (QStringList cycle = visit(it.key()); !cycle.isEmpty()) {
                return cycle;
            }
        }
    }
    return {};
}

// Members are initialised in the order they are declared, so root must stay above includes, which
// is read from it. Both graphs are read again for each test.
class LayersTest : public ::testing::Test {
protected:
    const QString root = QStringLiteral(GLEANER_SOURCE_DIR);
    const Graph layers = ReadLayers(QStringLiteral(GLEANER_LAYERS_FILE));
    const Graph includes = ReadIncludes(root);
};

}  // namespace

// Covers no cycle, a cycle that doesn't pass through the start (a.h leads in but isn't reported),
// and a file that includes itself.
TEST(IncludeCycles, AreFoundInASmallGraph) {
    EXPECT_TRUE(FindCycle({{"a.h", {"b.h"}}, {"b.h", {"c.h"}}, {"c.h", {}}}).isEmpty());
    EXPECT_EQ(FindCycle({{"a.h", {"b.h"}}, {"b.h", {"c.h"}}, {"c.h", {"b.h"}}}),
              (QStringList{"b.h", "c.h", "b.h"}));
    EXPECT_EQ(FindCycle({{"a.h", {"a.h"}}}), (QStringList{"a.h", "a.h"}));
}

TEST_F(LayersTest, EveryFolderButTheProgramIsALayer) {
    // Without this, an empty list would leave the second loop below with nothing to check.
    ASSERT_FALSE(layers.isEmpty()) << "the layer list was not found";
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        if (folder != QLatin1String("app")) {
            EXPECT_TRUE(layers.contains(folder)) << folder;
        }
    }
    // The other direction: a misspelt name among the uses would otherwise widen or narrow nothing
    // and go unnoticed here.
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        for (const QString& used : it.value()) {
            EXPECT_TRUE(layers.contains(used)) << it.key() << " uses unknown " << used;
        }
    }
}

TEST_F(LayersTest, IncludesReachOnlyTheLayersBelow) {
    ASSERT_FALSE(includes.isEmpty());
    QStringList outOfLayer;
    for (auto it = includes.begin(); it != includes.end(); ++it) {
        const QString folder = FolderOf(it.key());
        if (folder == QLatin1String("app")) {
            continue;  // the program builds everything
        }
        // Holds the folder itself and the layers reached through others, so an include may skip a
        // layer: with a -> b and b -> c, a file in a may include one from c.
        const QSet<QString> allowed = Reachable(layers, folder);
        for (const QString& included : it.value()) {
            if (!allowed.contains(FolderOf(included))) {
                outOfLayer << it.key() + " -> " + included;
            }
        }
    }
    EXPECT_TRUE(outOfLayer.isEmpty()) << outOfLayer.join('\n');
}

// The list is exact: a use it declares that no include makes would let one creep in unseen.
TEST_F(LayersTest, EveryDeclaredUseIsMadeByAnInclude) {
    // Holds direct uses only, as "folder -> folder". A use that is merely reachable through
    // another layer doesn't count as made.
    QSet<QString> made;
    for (auto it = includes.begin(); it != includes.end(); ++it) {
        for (const QString& included : it.value()) {
            made.insert(FolderOf(it.key()) + " -> " + FolderOf(included));
        }
    }
    QStringList unused;
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        for (const QString& used : it.value()) {
            if (!made.contains(it.key() + " -> " + used)) {
                unused << it.key() + " -> " + used;
            }
        }
    }
    EXPECT_TRUE(unused.isEmpty()) << unused.join('\n');
}

TEST_F(LayersTest, NoIncludeChainComesBack) {
    // The second search runs only on failure, to print the chain.
    EXPECT_TRUE(FindCycle(includes).isEmpty()) << FindCycle(includes).join(" -> ");
}

TEST_F(LayersTest, OnlyTheCompositionRootAndTheProgramsSeeTheClient) {
    QStringList includers;
    for (auto it = includes.begin(); it != includes.end(); ++it) {
        if (it.value().contains(QStringLiteral("client/Client.h"))) {
            includers << it.key();
        }
    }
    includers.sort();
    // The whole list is compared, so a new file that includes the client's header fails here until
    // it is added. Capitals sort before small letters, which puts GetMain.cpp ahead of main.cpp.
    EXPECT_EQ(includers, (QStringList{"app/GetMain.cpp", "app/main.cpp", "client/Client.cpp"}));
}
