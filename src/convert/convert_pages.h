// Where the convert mode's pages go: one PDF or PostScript document of every
// selected page, or one PNG or SVG file a page. Relies on the paper layout,
// the pen view's stream and the host's output files and PNG writer.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "png/png_writer.h"
#include "png/screen_image.h"
#include "paper/document.h"
#include "paper/pen_stream.h"
#include "convert/convert_names.h"
#include "convert/convert_progress.h"
#include "run/options.h"

namespace pv::conv {

struct Job {
    Kind kind;
    bool pen;
    paper::Sheet sheet;
    paper::Inks inks;
    int scale = 1;  // each screen pixel of a PNG as a scale x scale block
    std::vector<Options::PageRange> pages;  // empty: every page
    paper::PenWidths widths;
    std::string title;  // a document's title; empty: the output's name
    // Asked before an output is put under its name; false refuses it (reported).
    bool (*may_commit)(const std::string& target) = nullptr;
};

// Takes the page selection and the pen widths into the job, once its kind
// and view are known. False, with the reason reported, for pen widths without
// the pen view: the screen view has no pens' widths.
bool take_page_options(const Options& o, Job* job);

// The screen as it is now.
// The refusal of a file of several PNG, SVG or sixel pages on standard output.
std::string several_images_message(Kind k);

// Where the pages of one or more runs go. pen_line takes each line of the
// pen view as it is drawn on a selected page; page() ends a selected page
// (its number counted from 1 in its file), as the screen shows it. Both
// false once the output has failed, with the reason already reported.
class Pages {
public:
    virtual ~Pages() = default;
    virtual void pen_line(const paper::PenLine& line) = 0;
    virtual bool page(int number, const png_writer::Indexed& screen) = 0;
    virtual bool finish() = 0;  // false with the reason reported
};

// The pages for target; null when its output could not be begun (reported),
// with *ends_run telling whether the next file's would fail alike.
std::unique_ptr<Pages> pages_for(const Job& job, const std::string& target, bool* ends_run);

}  // namespace pv::conv
