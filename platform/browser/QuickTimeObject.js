// Injected into every document before its own scripts run. An OBJECT of the QuickTime class gets
// the player methods that pages call (Stop, GetPluginStatus, setUrl) and plays its "src" parameter
// in an HTML5 video element inside it: autoplay and loop as its parameters ask, no controls, on
// black, filling the object. Any other OBJECT is left as it is.
(function () {
  'use strict';

  const QUICKTIME_CLASS = 'clsid:02bf25d5-8c17-4b23-bc80-d3488abddc6b';
  // The load states a QuickTime object reports, in the order a movie passes through them. The
  // status never goes back (a looping video may dip below "ready" between rounds); errors aside.
  const STATES = ['Waiting', 'Loading', 'Playable', 'Complete'];
  // A movie that makes no progress for this long (a server that accepts but never answers, or
  // stops sending) reports a network error, the code of MediaError's MEDIA_ERR_NETWORK.
  const DEFAULT_STALL_SECONDS = 20;
  const STALL_ERROR = 2;
  const players = new WeakMap();

  // Settings the control gives every document (window.__awcStallSeconds, window.__awcMediaVolume);
  // an "awcsettings" event on the window says that they changed.
  function stallLimitMs() {
    const seconds = Number(window.__awcStallSeconds);
    return (seconds > 0 ? seconds : DEFAULT_STALL_SECONDS) * 1000;
  }

  function mediaVolume() {
    const volume = Number(window.__awcMediaVolume);
    return volume >= 0 && volume <= 1 ? volume : 1;
  }

  function isQuickTime(element) {
    return element instanceof HTMLObjectElement &&
        (element.getAttribute('classid') || '').trim().toLowerCase() === QUICKTIME_CLASS;
  }

  function param(object, name) {
    for (const child of object.children) {
      if (child instanceof HTMLParamElement && (child.getAttribute('name') || '').toLowerCase() === name) {
        return child.getAttribute('value');
      }
    }
    return null;
  }

  function isOn(object, name) {
    return (param(object, name) || '').toLowerCase() === 'true';
  }

  function fullyBuffered(video) {
    const duration = video.duration;
    if (!isFinite(duration) || duration <= 0 || video.buffered.length !== 1) return false;
    return video.buffered.start(0) <= 0.1 && video.buffered.end(0) >= duration - 0.1;
  }

  function loadState(video) {
    if (!video.getAttribute('src')) return 0;
    if (video.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA) return fullyBuffered(video) ? 3 : 2;
    return video.networkState === HTMLMediaElement.NETWORK_EMPTY ? 0 : 1;
  }

  // What moves while a movie loads or plays; a movie that is stopped, paused or over is not
  // expected to move.
  function progressOf(video) {
    const buffered = video.buffered.length ? video.buffered.end(video.buffered.length - 1) : 0;
    return [video.currentTime, buffered, video.readyState, video.networkState].join(' ');
  }

  function hasStalled(player) {
    const video = player.video;
    const now = Date.now();
    if (player.stalled) return true;
    if (!video.getAttribute('src') || player.stopped || video.ended || (video.paused && !video.autoplay)) {
      player.progressAt = now;
      return false;
    }
    const progress = progressOf(video);
    if (progress !== player.progress) {
      player.progress = progress;
      player.progressAt = now;
      return false;
    }
    if (now - player.progressAt < stallLimitMs()) return false;
    player.stalled = true;
    // Gives up the connection that hangs.
    video.removeAttribute('src');
    video.load();
    return true;
  }

  function play(player, url) {
    player.reached = 0;
    player.stopped = false;
    player.stalled = false;
    player.progress = null;
    player.progressAt = Date.now();
    if (url) {
      player.video.src = url;
    } else {
      player.video.removeAttribute('src');
      player.video.load();
    }
  }

  // Makes (once) and refreshes the object's player. The EMBED fallback goes: it would share the
  // object's name on the window and never plays here.
  function adopt(object) {
    for (const embed of object.querySelectorAll('embed')) embed.remove();
    let player = players.get(object);
    if (!player) {
      const video = document.createElement('video');
      video.controls = false;
      video.setAttribute('playsinline', '');
      video.style.cssText = 'display:block;width:100%;height:100%;background:black;object-fit:contain;';
      video.volume = mediaVolume();
      object.appendChild(video);
      player = {video: video, source: null, reached: 0, stopped: false, stalled: false, progress: null,
        progressAt: Date.now()};
      players.set(object, player);
    }
    player.video.autoplay = isOn(object, 'autoplay');
    player.video.loop = isOn(object, 'loop');
    const source = param(object, 'src');
    if (source && source !== player.source) {
      player.source = source;
      play(player, source);
    }
    return player;
  }

  const methods = {
    Stop() {
      const player = adopt(this);
      player.stopped = true;
      player.video.pause();
    },
    GetPluginStatus() {
      const player = adopt(this);
      const video = player.video;
      if (video.error) return 'Error: ' + video.error.code;
      if (hasStalled(player)) return 'Error: ' + STALL_ERROR;
      player.reached = Math.max(player.reached, loadState(video));
      return STATES[player.reached];
    },
    setUrl(url) {
      const player = adopt(this);
      const text = String(url);
      for (const child of this.children) {
        if (child instanceof HTMLParamElement && (child.getAttribute('name') || '').toLowerCase() === 'src') {
          child.setAttribute('value', text);
        }
      }
      player.source = text;
      play(player, text);
    },
  };

  // Getters on the prototype exist at once for every OBJECT, also one a script has just inserted;
  // they answer only for the QuickTime class.
  for (const name of Object.keys(methods)) {
    Object.defineProperty(HTMLObjectElement.prototype, name, {
      configurable: true,
      get() {
        return isQuickTime(this) ? methods[name].bind(this) : undefined;
      },
    });
  }

  window.addEventListener('awcsettings', function () {
    for (const object of document.getElementsByTagName('object')) {
      const player = players.get(object);
      if (player) player.video.volume = mediaVolume();
    }
  });

  // Runs before the parser executes the next inline script, so the page's own scripts already
  // find the EMBED gone and the video in place.
  new MutationObserver(function () {
    for (const object of document.getElementsByTagName('object')) {
      if (isQuickTime(object)) adopt(object);
    }
  }).observe(document, {childList: true, subtree: true});
})();
