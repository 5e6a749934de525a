// URL work the agent does per request: parsing a gather URL, resolving a file
// name against it (a builder that stays in its inline storage), and building
// a long URL that moves to the heap once and is handed over without a copy.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/url/URL.h"
#include "formats/url/URLBuilder.h"
#include "formats/url/URLInfo.h"

namespace {

const URL& GatherURL() {
    static const URL url(ConstData("http://relay.example:52311/cgi-bin/quellport/ZIVGatherMirror.exe?url=x&rand=1"));
    return url;
}

void BM_ParsePort(benchmark::State& state) {
    for (auto _ : state) {
        const URLInfo info(GatherURL());
        benchmark::DoNotOptimize(info.Port());
    }
}
BENCHMARK(BM_ParsePort);

void BM_AddFileName(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AddFileName(GatherURL(), "site file 1.zkm"));
}
BENCHMARK(BM_AddFileName);

void BM_BuildLongURL(benchmark::State& state) {
    const std::string name(1000, 'n');
    for (auto _ : state) {
        URLBuilder builder;
        builder.AddScheme("http");
        builder.AddAuthority("relay.example:52311");
        for (int i = 0; i < 8; ++i) builder.AddPathComponentName(ConstData(name));
        benchmark::DoNotOptimize(builder.ReleaseResult());
    }
}
BENCHMARK(BM_BuildLongURL);

}  // namespace
