// The intro module's imports from the page. web_wait runs at every retrace:
// the page's onRetrace(frame) says whether the next frame may start now;
// if not, the intro's call stack is suspended until the page calls the
// wake-up function it was handed in onSuspend. When that resumes the
// intro, the call stack is rebuilt through this same import, which must
// then end the resumption (handleSleep does) rather than ask again.
mergeInto(LibraryManager.library, {
  web_wait: function (frame) {
    if (Asyncify.state === Asyncify.State.Normal && Module['onRetrace'](frame)) return;
    Asyncify.handleSleep(function (wakeUp) {
      Module['onSuspend'](wakeUp);
    });
  },
});
