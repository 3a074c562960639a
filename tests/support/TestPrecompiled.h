// The headers nearly every test program parses: GoogleTest and GoogleMock, the standard library
// and the Qt classes the window tests use. They are compiled once (by tesmira_test_pch) and the
// result is read by every test source instead of parsing them again (about a third of a test
// source's build time). A test source still includes what it uses itself.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QWidget>
