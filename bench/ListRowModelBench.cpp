// SPDX-License-Identifier: GPL-3.0-or-later
// One refresh of a big connections list: ~1% of the rows deleted and as many inserted, at ascending
// indices, inside one SetRedraw batch.
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CListRowModel.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace corvale {
namespace {

QString Text(const RowPayload& payload, int column)
{
    return QString::number(payload.words[0] + uint64_t(column));
}

void AddColumns(CListRowModel& model)
{
    for (const char* heading :
         {"Protocol", "Local Address", "Local Port", "Remote Address", "Remote Port", "Status"})
        model.InsertColumn(-1, QString::fromLatin1(heading));
    model.SetTextProvider(Text);
}

// Deletes `changes` rows and inserts as many, both at ascending indices spread over the list.
void Refresh(CListRowModel& model, int changes, uint64_t& next)
{
    const int count = model.GetRowCount();
    const int step = count / changes;
    model.SetRedraw(false);
    for (int k = 0; k < changes; ++k)
        model.DeleteRow(k * (step - 1) + step / 2);
    for (int k = 0; k < changes; ++k)
        model.InsertRow(k * step + step / 3, RowPayload{{next++}}, ItemColors{0, 0xE1EDCB});
    for (int k = 0; k < changes; ++k)
        model.SetColors(k * step, ItemColors{0, 0xFFFFFF});
    model.SetRedraw(true);
}

void BM_ModelBatch(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int changes = rows / 100;
    CListRowModel model;
    AddColumns(model);
    uint64_t next = 0;
    for (int i = 0; i < rows; ++i)
        model.InsertRow(-1, RowPayload{{next++}});
    for (auto _ : state)
        Refresh(model, changes, next);
    state.SetItemsProcessed(state.iterations() * changes * 2);
}
BENCHMARK(BM_ModelBatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same inside the list control, shown offscreen with a selection and a current row.
void BM_ListCtrlBatch(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int changes = rows / 100;
    CAdvListCtrl list;
    list.resize(700, 500);
    AddColumns(*list.RowModel());
    uint64_t next = 0;
    for (int i = 0; i < rows; ++i)
        list.InsertItem(-1, RowPayload{{next++}});
    if (state.range(1)) {
        list.selectAll();
    } else {
        for (int i = 0; i < 10; ++i)
            list.SelectItem(i * rows / 10 + 1);
    }
    list.SetSelectionMark(rows / 2 + 1);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        Refresh(*list.RowModel(), changes, next);
        QApplication::processEvents(); // the layout and paint the batch causes
    }
    state.SetItemsProcessed(state.iterations() * changes * 2);
}
// Second argument: every row selected (Ctrl+A) instead of ten.
BENCHMARK(BM_ListCtrlBatch)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvale

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
