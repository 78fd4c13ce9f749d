#pragma once

// OpenCV's image codecs, opened on first use: a program that never reads or writes a picture
// file maps neither libopencv_imgcodecs nor the hundred-odd libraries it pulls in (GDAL and
// all it needs). The functions are cv::imread, cv::imdecode, cv::imencode and cv::imwrite;
// when the library or one of them can't be found they fail as those do on a file they can't
// read or write (an empty picture, false), and loadError() says why.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

namespace codecs {

cv::Mat imread(const std::string &filename, int flags = cv::IMREAD_COLOR);
cv::Mat imdecode(cv::InputArray buf, int flags);
bool imencode(const std::string &ext, cv::InputArray img, std::vector<uchar> &buf,
              const std::vector<int> &params = std::vector<int>());
bool imwrite(const std::string &filename, cv::InputArray img,
             const std::vector<int> &params = std::vector<int>());

// Empty when the codecs are there; else names the library and why it can't be used (dlerror's
// text). Opens the library if no call has yet.
std::string loadError();

// The codec functions of one library, opened (for good) when made. The functions above use
// the library this program was built with, made once per process by the first call of any
// thread.
class Library
{
public:
    explicit Library(const std::string &soname);

    bool ok() const { return m_error.empty(); }
    const std::string &error() const { return m_error; }

    cv::Mat imread(const std::string &filename, int flags) const;
    cv::Mat imdecode(cv::InputArray buf, int flags) const;
    bool imencode(const std::string &ext, cv::InputArray img, std::vector<uchar> &buf,
                  const std::vector<int> &params) const;
    bool imwrite(const std::string &filename, cv::InputArray img,
                 const std::vector<int> &params) const;

private:
    using Imread = cv::Mat (*)(const std::string &, int);
    using Imdecode = cv::Mat (*)(cv::InputArray, int);
    using Imencode = bool (*)(const std::string &, cv::InputArray, std::vector<uchar> &,
                              const std::vector<int> &);
    using Imwrite = bool (*)(const std::string &, cv::InputArray, const std::vector<int> &);

    Imread m_imread = nullptr;
    Imdecode m_imdecode = nullptr;
    Imencode m_imencode = nullptr;
    Imwrite m_imwrite = nullptr;
    std::string m_error;
};

} // namespace codecs
