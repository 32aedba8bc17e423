// The pen view as PDF, written as drawn (cairo records a whole page first):
// page content zlib-compressed beside the drawing, straight into the output,
// its length an object after it. Relies on zlib, a thread; limits: line art.
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <future>

#include "paper/pen_stream.h"
#include "paper/title_text.h"

namespace paper {

namespace {

constexpr std::size_t content_block = 1 << 18;  // content compressed at a time
constexpr std::size_t in_flight = 3;             // blocks compressed at once

class PdfPen : public PenFormat {
public:
    PdfPen(Sink sink, const PenLayout& layout) : out_(sink), layout_(layout) {
        out_.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        begin_object(1);
        out_.put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        begin_object(3);
        out_.put("<< /Producer (plotview) /Title <FEFF");
        title_utf16(utf8_text(layout.title));
        out_.put("> >>\nendobj\n");
        next_ = 4;
    }

    void begin_page() override {
        const int page = next_;
        next_ += 3;  // the page, its content and the content's length
        kids_.push_back(page);
        begin_object(page);
        out_.put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
        out_.real(layout_.width_pt);
        out_.put(" ");
        out_.real(layout_.height_pt);
        out_.put("] /Resources << >> /Contents ");
        out_.num(page + 1);
        out_.put(" 0 R >>\nendobj\n");
        begin_object(page + 1);
        out_.put("<< /Length ");
        out_.num(page + 2);
        out_.put(" 0 R /Filter /FlateDecode >>\nstream\n");
        stream_start_ = out_.written();
        out_.put("\x78\x01");  // the zlib header: deflate, 32 KiB window
        adler_ = adler32(0, nullptr, 0);
        Bytes& c = content_;
        c.put("q ");
        c.precise(layout_.unit_pt);
        c.put(" 0 0 ");
        c.precise(layout_.unit_pt);
        c.put(" ");
        c.precise(layout_.origin_x_pt);
        c.put(" ");
        c.precise(layout_.origin_y_pt);
        c.put(" cm 1 J 1 j\n");
    }

    void ink(std::uint32_t rgb, double width_units) override {
        content_.colour(rgb);
        content_.put("RG ");
        content_.real(width_units);
        content_.put(" w\n");
    }

    void polyline(const std::int32_t* xy, int points) override {
        content_.path(xy, points);
        if (content_.text().size() >= content_block) deflate_content(Z_NO_FLUSH);
    }

    void stroke() override {
        content_.put("S\n");
        if (content_.text().size() >= content_block) deflate_content(Z_NO_FLUSH);
    }

    void end_page() override {
        content_.put("Q\n");
        deflate_content(Z_FINISH);
        const char check[4] = {static_cast<char>(adler_ >> 24), static_cast<char>(adler_ >> 16),
                               static_cast<char>(adler_ >> 8), static_cast<char>(adler_)};
        out_.put({check, 4});  // the zlib trailer: the content's Adler-32
        const long long length = out_.written() - stream_start_;
        out_.put("\nendstream\nendobj\n");
        begin_object(kids_.back() + 2);
        out_.num(length);
        out_.put("\nendobj\n");
    }

    void end() override {
        begin_object(2);
        out_.put("<< /Type /Pages /Count ");
        out_.num(static_cast<long long>(kids_.size()));
        out_.put(" /Kids [");
        for (int k : kids_) {
            out_.num(k);
            out_.put(" 0 R ");
        }
        out_.put("] >>\nendobj\n");
        const long long xref = out_.written();
        out_.put("xref\n0 ");
        out_.num(next_);
        out_.put("\n0000000000 65535 f \n");
        for (int i = 1; i < next_; ++i) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offsets_[i]);
            out_.put(entry);
        }
        out_.put("trailer\n<< /Size ");
        out_.num(next_);
        out_.put(" /Root 1 0 R /Info 3 0 R >>\nstartxref\n");
        out_.num(xref);
        out_.put("\n%%EOF\n");
        out_.flush();
    }

    bool ok() const override { return out_.ok() && !failed_; }

    ~PdfPen() override {
        for (auto& p : pending_) p.wait();
    }

private:
    void begin_object(int n) {
        if (offsets_.size() <= static_cast<std::size_t>(n)) offsets_.resize(n + 1);
        offsets_[n] = out_.written();
        out_.num(n);
        out_.put(" 0 obj\n");
    }

    // The title as a PDF text string: UTF-16BE in hexadecimal.
    void title_utf16(const std::string& utf8) {
        const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
        for (std::size_t i = 0; i < utf8.size();) {
            const unsigned char b = s[i];
            const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            unsigned long cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
            // The title is valid UTF-8; the bound keeps a cut one in the string.
            for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
            i += len;
            char hex[24];
            if (cp >= 0x10000) {
                cp -= 0x10000;
                std::snprintf(hex, sizeof hex, "%04lX%04lX", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
            } else {
                std::snprintf(hex, sizeof hex, "%04lX", cp);
            }
            out_.put(hex);
        }
    }

    // Compresses the gathered content into the output, on other threads
    // while the next blocks are gathered. Huffman codes alone: the digits of
    // coordinates repeat too little for a search for matches to pay (about
    // as small, at a fraction of the time), and without matches the blocks
    // do not depend on one another, so they are compressed side by side as
    // raw deflate pieces that end on a byte, written in order.
    void deflate_content(int flush) {
        std::string& t = content_.text();
        adler_ = adler32(adler_, reinterpret_cast<const Bytef*>(t.data()), static_cast<uInt>(t.size()));
        std::string block;
        block.swap(t);
        t.reserve(content_block + 4096);
        pending_.push_back(std::async(std::launch::async, [this, flush, b = std::move(block)] {
            return compress(b, flush == Z_FINISH);
        }));
        while (pending_.size() > in_flight || (flush == Z_FINISH && !pending_.empty())) {
            out_.put(pending_.front().get());
            pending_.pop_front();
        }
    }

    std::string compress(const std::string& in, bool last) {
        z_stream z{};
        std::string out;
        if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) != Z_OK) {
            failed_ = true;
            return out;
        }
        // Huffman codes are never longer than the stored bytes: zlib then
        // stores the block, adding five bytes a 64 KiB.
        out.resize(in.size() + in.size() / 8 + 64);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        // A sync flush ends the piece on a byte, with the stream still open.
        const int st = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (st != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) failed_ = true;
        out.erase(out.size() - z.avail_out);  // what was not written
        deflateEnd(&z);
        return out;
    }

    Bytes out_;
    Bytes content_{Sink{nullptr, nullptr}};  // only a buffer: deflate_content empties it
    PenLayout layout_;
    unsigned long adler_ = 0;  // of the page's content so far
    long long stream_start_ = 0;
    std::vector<long long> offsets_;
    std::vector<int> kids_;
    int next_ = 1;
    std::atomic<bool> failed_{false};
    std::deque<std::future<std::string>> pending_;  // blocks being compressed, in order
};

}  // namespace

std::unique_ptr<PenFormat> pdf_pen_format(Sink sink, const PenLayout& layout) {
    return std::make_unique<PdfPen>(sink, layout);
}

}  // namespace paper
