// A movie for launcher-preview's tests: it traces, calls out, answers the preview's answers and
// uses both kinds of Flash socket, tracing what it sees, then ends with fscommand "quit".
//
// Parameters (FlashVars):
//   mode=short     only the traces and calls, then quit
//   mode=stay      the traces, then keep running
//   (otherwise)    also the sockets: a Socket to binary.test:4000 that sends the bytes 0..255 and
//                  traces what comes back until the peer closes, an XMLSocket to xml.test:4001 that
//                  sends <ping n="1"/> and closes after the first answer, and a Socket to
//                  refused.test:4002 whose connection must fail.
import flash.events.DataEvent;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.net.XMLSocket;
import flash.utils.ByteArray;

class Main {
	static var received:ByteArray = new ByteArray();

	static function main() {
		var mode:String = Reflect.field(flash.Lib.current.loaderInfo.parameters, "mode");
		flash.Lib.trace("probe starts");
		flash.Lib.trace("two\nlines");
		flash.Lib.trace("");
		flash.Lib.trace("汉字 \"quoted\" <b>&amp;");
		flash.Lib.trace("mode " + mode);
		flash.Lib.trace("Echo answered " + ExternalInterface.call("Echo", "a&b<c", 7));
		flash.Lib.trace("Other answered " + ExternalInterface.call("Other"));
		flash.Lib.fscommand("status", "calls done");
		if (mode == "short")
			flash.Lib.fscommand("quit", "");
		else if (mode != "stay")
			binarySocket();
	}

	static function failed(what:String) {
		return function(e:Event) {
			flash.Lib.trace(what + " " + e.type);
			flash.Lib.fscommand("quit", "");
		};
	}

	static function binarySocket() {
		var socket = new Socket();
		socket.addEventListener(Event.CONNECT, function(_) {
			flash.Lib.trace("socket connected");
			for (i in 0...256)
				socket.writeByte(i);
			socket.flush();
		});
		socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
			socket.readBytes(received, received.length);
		});
		socket.addEventListener(Event.CLOSE, function(_) {
			var hex = new StringBuf();
			for (i in 0...received.length)
				hex.add(StringTools.hex(received[i], 2));
			flash.Lib.trace("socket got " + hex.toString());
			flash.Lib.trace("socket closed by the peer");
			xmlSocket();
		});
		socket.addEventListener(IOErrorEvent.IO_ERROR, failed("socket"));
		socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, failed("socket"));
		socket.connect("binary.test", 4000);
	}

	static function xmlSocket() {
		var socket = new XMLSocket();
		socket.addEventListener(Event.CONNECT, function(_) {
			flash.Lib.trace("xmlsocket connected");
			socket.send('<ping n="1"/>');
		});
		socket.addEventListener(DataEvent.DATA, function(e:DataEvent) {
			flash.Lib.trace("xmlsocket got " + e.data);
			socket.close();
			refusedSocket();
		});
		socket.addEventListener(IOErrorEvent.IO_ERROR, failed("xmlsocket"));
		socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, failed("xmlsocket"));
		socket.connect("xml.test", 4001);
	}

	static function refusedSocket() {
		var socket = new Socket();
		socket.addEventListener(Event.CONNECT, function(_) {
			flash.Lib.trace("refused socket connected");
			flash.Lib.fscommand("quit", "");
		});
		socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) {
			flash.Lib.trace("refused socket " + e.type);
			flash.Lib.fscommand("quit", "");
		});
		socket.connect("refused.test", 4002);
	}
}
