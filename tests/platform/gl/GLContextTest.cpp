// An OpenGL 3.3 core context on an offscreen window: it becomes current, reports a
// core version of at least 3.3 and draws (a clear read back from its framebuffer).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/gl/GLContext.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;

TEST_F(HeadlessGL, CoreContextClearsAndReadsBack) {
  PlatformGLContext* context = PlatformGL_CreateContext(m_window);
  ASSERT_NE(context, nullptr) << PlatformGL_LastError();
  ASSERT_TRUE(PlatformGL_MakeCurrent(m_window, context));
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  int32_t w = 0, h = 0;
  PlatformGL_DrawableSize(m_window, &w, &h);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[3], 255);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  PlatformGL_DeleteContext(context);
}
