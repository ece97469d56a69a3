/*
 * Builds a filter graph in one call: a buffer source named "in" and a sink named "out" are
 * created, then either linked directly (empty chain) or joined through the parsed chain text, and
 * the graph is configured. Source() and Sink() point into graph_, so they are valid only while
 * that graph lives. A failure returns false with *error and leaves IsSet() false until the next
 * successful Configure.
 */
#include "engine/FilterGraph.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace fw::engine {

bool TFilterGraph::Configure(const QString& chain, const char* srcName, const QString& srcArgs,
                             const char* sinkName, QString* error) {
    graph_.reset(avfilter_graph_alloc());
    // Cleared first, because the old filters were freed with the old graph and every failure
    // return below must leave IsSet() false.
    src_ = sink_ = nullptr;
    if (!graph_) {
        *error = AvError(AVERROR(ENOMEM));
        return false;
    }
    AVFilterGraph* g = graph_.get();
    // Zero lets FFmpeg pick the thread count; scale_sws_opts gives bicubic to scale filters the
    // graph inserts on its own.
    g->nb_threads = 0;
    av_opt_set(g, "scale_sws_opts", "flags=bicubic", 0);
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    int ret = avfilter_graph_create_filter(&src, avfilter_get_by_name(srcName), "in",
                                           srcArgs.toUtf8().constData(), nullptr, g);
    if (ret >= 0)
        ret = avfilter_graph_create_filter(&sink, avfilter_get_by_name(sinkName), "out", nullptr,
                                           nullptr, g);
    if (ret < 0) {
        *error = QString("Cannot set up the filters: %1").arg(AvError(ret));
        return false;
    }
    if (chain.isEmpty()) {
        ret = avfilter_link(src, 0, sink, 0);
    } else {
        // The chain's open ends: its input is fed by the source ("in"), its
        // output feeds the sink ("out").
        FilterInOutPtr outputs(avfilter_inout_alloc());
        FilterInOutPtr inputs(avfilter_inout_alloc());
        if (!outputs || !inputs) {
            *error = AvError(AVERROR(ENOMEM));
            return false;
        }
        outputs->name = av_strdup("in");
        outputs->filter_ctx = src;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        if (!outputs->name || !inputs->name) {
            *error = AvError(AVERROR(ENOMEM));
            return false;
        }
        // The parser takes the lists and hands back what is left of them.
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        ret = avfilter_graph_parse_ptr(g, chain.toUtf8().constData(), &in, &out, nullptr);
        inputs.reset(in);
        outputs.reset(out);
    }
    if (ret >= 0) ret = avfilter_graph_config(g, nullptr);
    if (ret < 0) {
        *error = QString("Error in the filter chain '%1': %2").arg(chain, AvError(ret));
        return false;
    }
    // Stored only once configuration succeeds, so a refused chain never leaves half-built
    // endpoints.
    src_ = src;
    sink_ = sink;
    return true;
}

}  // namespace fw::engine
